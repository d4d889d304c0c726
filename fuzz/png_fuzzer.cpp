// Feeds arbitrary bytes to the PNG reader: it must load them or raise one of
// its errors, and never read or write outside its buffers or hang. Whatever
// it keeps (also after an error) is drawn, converted and saved again.
#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/byte_order.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "png/pngimage.h"

namespace {

// Width × height announced by a header right after the signature; 0 when
// there is none.
uint64_t AnnouncedPixels(const uint8_t* data, size_t size) {
  if (size < 24 || data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R') return 0;
  return static_cast<uint64_t>(mirelo::LoadU32be(data + 16)) * mirelo::LoadU32be(data + 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Large pictures are allowed by the reader (memory is granted lazily up
  // to the picture layer's limit) but would only measure the fuzzer's
  // memory limit.
  const uint64_t pixels = AnnouncedPixels(data, size);
  if (pixels > (uint64_t{1} << 22)) return 0;

  mirelo::TSpanStream stream({data, size});
  mirelo::TPNGObject png;
  try {
    png.LoadFromStream(stream);
  } catch (const mirelo::Exception&) {
  }
  try {
    mirelo::TBitmap canvas(37, 23, mirelo::TPixelFormat::pfDevice);
    png.Draw(canvas.Canvas(), mirelo::Rect(0, 0, 37, 23));
    png.Draw(canvas.Canvas(), mirelo::Rect(30, 20, -5, -3));
    for (int y = -1; y <= png.Height(); y += 7)
      for (int x = -1; x <= png.Width(); x += 5) (void)png.GetPixel(x, y);
    if (pixels <= (uint64_t{1} << 16) && png.HasHeader()) {
      mirelo::TBitmap bitmap;
      bitmap.Assign(&png);
      mirelo::TMemoryStream saved;
      png.SaveToStream(saved);
      saved.SetPosition(0);
      mirelo::TPNGObject again;
      again.LoadFromStream(saved);
    }
  } catch (const mirelo::Exception&) {
  }
  return 0;
}
