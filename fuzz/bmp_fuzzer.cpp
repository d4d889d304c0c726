// Feeds arbitrary bytes to the Windows-bitmap reader: it must load them or
// raise its error, and never read or write outside its buffers.
#include <cstddef>
#include <cstdint>

#include "bmp/bmp_registration.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mirelo::RegisterBmpFormat();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirelo::TSpanStream stream({data, size});
  mirelo::TBitmap bitmap;
  try {
    bitmap.LoadFromStream(stream);
    // Read pixels spread over the whole bitmap the reader produced (a bounded
    // number, so that a huge but valid picture does not stall the fuzzer).
    const int step_y = bitmap.Height() / 256 + 1;
    const int step_x = bitmap.Width() / 256 + 1;
    for (int y = 0; y < bitmap.Height(); y += step_y)
      for (int x = 0; x < bitmap.Width(); x += step_x) (void)bitmap.GetPixel(x, y);
  } catch (const mirelo::EInvalidGraphic&) {
  } catch (const mirelo::EOutOfMemory&) {
  }
  return 0;
}
