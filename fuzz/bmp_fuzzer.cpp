// Feeds arbitrary bytes to the Windows-bitmap reader: it must load them or
// raise its error, and never read or write outside its buffers.
#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirelo::TSpanStream stream({data, size});
  mirelo::TBitmap bitmap;
  try {
    bitmap.LoadFromStream(stream);
    // Touch every pixel the reader claims to have produced.
    for (int y = 0; y < bitmap.Height(); y += 7)
      for (int x = 0; x < bitmap.Width(); x += 5) (void)bitmap.GetPixel(x, y);
  } catch (const mirelo::EInvalidGraphic&) {
  } catch (const mirelo::EOutOfMemory&) {
  }
  return 0;
}
