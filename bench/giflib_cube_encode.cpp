// The peer of "BMP → GIF" as a whole process: a 24-bit bottom-up bitmap
// file mapped into memory, each pixel mapped onto the 216-colour cube with
// the converter's rule (level (c + 3) div 51 per component), and the indices
// written by giflib's encoder with a 256-entry table, row by row.
//   giflib_cube_encode IN.bmp OUT.gif
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/mapped_bitmap.h"

namespace {

uint8_t Level(uint8_t c) { return static_cast<uint8_t>((c + 3u) / 51u); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: giflib_cube_encode IN.bmp OUT.gif\n");
    return 2;
  }
  MappedBitmap bitmap;
  if (!bitmap.Map(argv[1])) return 1;
  const uint32_t width = bitmap.width, height = bitmap.height;

  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 216; ++i)
    colors[static_cast<size_t>(i)] =
        GifColorType{static_cast<GifByteType>(51 * (i / 36)), static_cast<GifByteType>(51 * (i / 6 % 6)),
                     static_cast<GifByteType>(51 * (i % 6))};
  int error = 0;
  GifFileType* gif = EGifOpenFileName(argv[2], false, &error);
  if (gif == nullptr) return 1;
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  bool ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, map) == GIF_OK;
  std::vector<GifPixelType> row(width);
  for (uint32_t y = 0; ok && y < height; ++y) {
    const uint8_t* bgr = bitmap.Row(y);
    for (uint32_t x = 0; x < width; ++x)
      row[x] = static_cast<GifPixelType>(36 * Level(bgr[3 * x + 2]) + 6 * Level(bgr[3 * x + 1]) + Level(bgr[3 * x]));
    ok = EGifPutLine(gif, row.data(), static_cast<int>(width)) == GIF_OK;
  }
  GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  return ok ? 0 : 1;
}
