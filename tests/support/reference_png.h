// Reads PNG files with libpng, the outside reference decoder of the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelo::testing {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down, 4 bytes per pixel

  const uint8_t* Pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Decodes to 8-bit RGBA; fails the calling test through an exception
// carrying libpng's message when the file cannot be read.
RgbaImage ReadPngWithLibpng(const std::string& path);
RgbaImage ReadPngWithLibpng(const std::vector<uint8_t>& bytes);

}  // namespace mirelo::testing
