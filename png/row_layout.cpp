/*
 * Stateless arithmetic on colour type and bit depth gives row sizes and pixel distances and tells
 * which layouts are allowed, while a table check lets the row converters take their plain copying
 * paths.
 */
#include "png/row_layout.h"

namespace mirelo {

size_t PngRowBytes(uint8_t color_type, uint8_t bit_depth, uint64_t width) {
  const uint64_t bits = width * bit_depth;
  switch (color_type) {
    case 0:
    // One sample per pixel, rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
    case 3: return static_cast<size_t>((bits + 7) / 8);
    case 2: return static_cast<size_t>(bits * 3 / 8);
    case 4: return static_cast<size_t>(bits * 2 / 8);
    case 6: return static_cast<size_t>(bits * 4 / 8);
    default: return 0;
  }
}

size_t PngPixelStep(uint8_t color_type, uint8_t bit_depth) {
  switch (color_type) {
    case 0: return bit_depth == 16 ? 2 : 1;
    case 3: return 1;
    case 2: return size_t{3} * bit_depth / 8;
    // Two channels of depth / 8 bytes each: 2 at depth 8, 4 at depth 16.
    case 4: return bit_depth / 4u;
    case 6: return bit_depth / 2u;
    default: return 0;
  }
}

bool IsWritableLayout(uint8_t color_type, uint8_t bit_depth) {
  switch (color_type) {
    // Depth 2 is left out because the picture holds such samples widened to 4 bits, which the
    // packer's direct row copy would not narrow again.
    case 0: return bit_depth == 1 || bit_depth == 4 || bit_depth == 8 || bit_depth == 16;
    case 3: return bit_depth == 1 || bit_depth == 4 || bit_depth == 8;
    case 2:
    case 4:
    case 6: return bit_depth == 8 || bit_depth == 16;
    default: return false;
  }
}

bool IsIdentityLevels(const std::array<uint8_t, 256>& levels) {
  for (size_t i = 0; i < levels.size(); ++i)
    if (levels[i] != i) return false;
  return true;
}

bool IsStandardLayout(uint8_t color_type, uint8_t bit_depth) {
  switch (color_type) {
    case 0: return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8 || bit_depth == 16;
    case 3: return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8;
    case 2:
    case 4:
    case 6: return bit_depth == 8 || bit_depth == 16;
    default: return false;
  }
}

}  // namespace mirelo
