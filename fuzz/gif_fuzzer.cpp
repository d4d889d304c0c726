// Feeds arbitrary bytes to the GIF reader: it must load them or raise one of
// its errors, and never read or write outside its buffers or hang. Whatever
// it keeps (also after an error) is drawn plain, transparent, tiled and
// dithered, copied to a bitmap, and saved and read again. Frames and pixels
// are capped so that every input takes well under a second: a few bytes can
// announce thousands of frames at the screen's size, which only measures the
// fuzzer's patience (gif_parse_fuzzer reads every frame's blocks).
#include <cstddef>
#include <cstdint>

#include "gif/model/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

// A megapixel: larger pictures are refused by the reader before they are
// allocated, as any picture past the picture layer's limit is.
constexpr uint64_t kPictureBytes = uint64_t{1} << 20;
constexpr size_t kFrames = 16;

// Draws the image plain, transparent and tiled. Frames render once, so the
// dithered rendering is reached by an image that dithers from the start.
void DrawEveryWay(mirelo::TGIFImage& gif) {
  using namespace mirelo;
  const uint16_t dither = gif.paintFlags & gif_paint::kDither;
  TBitmap canvas(37, 23, TPixelFormat::pfDevice);
  for (uint16_t flags : {uint16_t{0}, gif_paint::kTransparent, uint16_t(gif_paint::kTransparent | gif_paint::kTile)}) {
    gif.paintFlags = flags | dither;
    try {
      gif.Draw(canvas.Canvas(), Rect(0, 0, 37, 23));
      gif.Draw(canvas.Canvas(), Rect(30, 20, -5, -3));
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirelo;
  for (uint16_t flags : {uint16_t{0}, gif_paint::kDither}) {
    TSpanStream stream({data, size});
    TGIFImage gif;
    gif.pictureSizeLimit = kPictureBytes;
    gif.paintFlags = flags;
    try {
      gif.LoadFromStream(stream, kFrames);
    } catch (const Exception&) {
    }
    DrawEveryWay(gif);
    if (flags != 0) continue;
    try {
      TBitmap bitmap;
      bitmap.Assign(&gif);
      TMemoryStream saved;
      gif.SaveToStream(saved);
      saved.SetPosition(0);
      TGIFImage again;
      again.pictureSizeLimit = kPictureBytes;
      again.LoadFromStream(saved, kFrames);
    } catch (const Exception&) {
    }
  }
  return 0;
}
