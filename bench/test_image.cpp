/*
 * Fills a 24-bit bitmap with smooth sine, cosine and linear gradients plus slight noise from a
 * seeded generator, so the same size and seed give the same picture on each run.
 */
#include "bench/test_image.h"

#include <cmath>

namespace mirelo::bench {

namespace {

uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

std::unique_ptr<TBitmap> MakePhotoLikeBitmap(int width, int height, uint32_t seed) {
  auto bitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
  // The added 1 gives seed 0 a non-zero state; xorshift never leaves zero.
  uint32_t state = seed * 2654435761u + 1;
  auto noise = [&state] {  // xorshift32: cheap, reproducible
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The remainder is 0 to 12, so the noise runs from -6 to 6.
    return static_cast<int>(state % 13) - 6;
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    const double fy = static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width;
      const double sky = 120 + 90 * std::sin(3.1 * fx + 1.7 * fy);
      const double hill = 100 + 80 * std::cos(5.3 * fx * fy + 2.0 * fy);
      const double light = 60 + 150 * fx * (1 - fy);
      row[3 * x] = Clamp(sky + noise());        // blue
      row[3 * x + 1] = Clamp(hill + noise());   // green
      row[3 * x + 2] = Clamp(light + noise());  // red
    }
  }
  return bitmap;
}

}  // namespace mirelo::bench
