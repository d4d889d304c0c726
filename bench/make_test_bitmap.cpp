// Writes a photo-like 24-bit Windows bitmap for the benchmarks: smooth
// gradients with a little noise, so that no codec finds it trivially
// compressible.
//   make_test_bitmap OUT.bmp [WIDTH HEIGHT [SEED]]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bmp/bmp_registration.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_test_bitmap OUT.bmp [WIDTH HEIGHT [SEED]]\n");
    return 2;
  }
  // The size is taken only when both numbers are given: with WIDTH alone argc is 3, and the
  // default 4000 × 3000 stands.
  const int width = argc > 3 ? std::atoi(argv[2]) : 4000;
  const int height = argc > 3 ? std::atoi(argv[3]) : 3000;
  const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 1;
  mirelo::RegisterBmpFormat();
  try {
    mirelo::TBitmap bitmap(width, height, mirelo::TPixelFormat::pf24bit);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        // Fractions from 0 to just below 1, so the gradients keep their shape at any size: x =
        // 1000 of 4000 gives 0.25.
        const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
        const double r = 128 + 100 * std::sin(6.0 * fx + 2.0 * fy);
        const double g = 128 + 90 * std::cos(4.0 * fy - 3.0 * fx * fy);
        const double b = 128 + 80 * std::sin(9.0 * fx * fy + 1.0);
        // Each call draws fresh noise, so the channels vary independently. Red stays within 128 ±
        // (100 + 6), or 22 to 234; the clamp matters only if the amplitudes grow.
        auto channel = [&](double v) { return static_cast<uint8_t>(std::clamp(v + noise(random), 0.0, 255.0)); };
        // Pixels are stored blue, green, red. The order of these calls also decides which draw
        // each channel gets, so changing it changes the file for a given seed.
        row[3 * x] = channel(b);
        row[3 * x + 1] = channel(g);
        row[3 * x + 2] = channel(r);
      }
    }
    bitmap.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_test_bitmap: %s\n", e.what());
    return 1;
  }
  return 0;
}
