// The floor of "BMP → PNG" as a whole process: zlib at level 7 alone over
// the rows the PNG writer deflates (Sub-filtered red, green, blue, each
// behind its filter byte), read from a 24-bit bottom-up bitmap file mapped
// into memory and written to a file, with no PNG framing at all.
//   png_floor IN.bmp OUT.zlib
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/mapped_bitmap.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_floor IN.bmp OUT.zlib\n");
    return 2;
  }
  MappedBitmap bitmap;
  if (!bitmap.Map(argv[1])) return 1;
  const uint32_t width = bitmap.width, height = bitmap.height;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;

  z_stream z{};
  deflateInit(&z, 7);
  std::vector<uint8_t> row(size_t{width} * 3 + 1), output(size_t{64} << 10);
  auto drain = [&](int flush) {
    int result = Z_OK;
    do {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      result = deflate(&z, flush);
      std::fwrite(output.data(), 1, output.size() - z.avail_out, out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  };
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* bgr = bitmap.Row(y);
    row[0] = 1;
    uint8_t left[3] = {0, 0, 0};
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t rgb[3] = {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]};
      for (int c = 0; c < 3; ++c) {
        row[1 + 3 * x + c] = static_cast<uint8_t>(rgb[c] - left[c]);
        left[c] = rgb[c];
      }
    }
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    drain(Z_NO_FLUSH);
  }
  drain(Z_FINISH);
  deflateEnd(&z);
  return std::fclose(out) == 0 ? 0 : 1;
}
