// Feeds arbitrary bytes to the JPEG reader: it must decode them or raise
// "JPEG エラー #n", with no leak across libjpeg's longjmp.
#include <cstddef>
#include <cstdint>

#include "jpeg/jpeg_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirelo::TSpanStream stream({data, size});
  mirelo::TJPEGImage jpeg;
  try {
    jpeg.LoadFromStream(stream);
  } catch (const mirelo::EJPEG&) {
  } catch (const mirelo::EOutOfMemory&) {
  }
  return 0;
}
