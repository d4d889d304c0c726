// Writes the benchmarks' synthetic photograph as a 24-bit Windows bitmap:
//   png_make_test_bitmap OUT.bmp [WIDTH HEIGHT]
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/png_test_image.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.bmp [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const int width = argc == 4 ? std::atoi(argv[2]) : mirelo::bench::kPhotoWidth;
  const int height = argc == 4 ? std::atoi(argv[3]) : mirelo::bench::kPhotoHeight;
  try {
    mirelo::bench::MakePhotoLikeBitmap(width, height)->SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
