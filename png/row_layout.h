// Geometry of PNG image rows (PNG, Scanline serialization; Adam7): bytes per
// packed row, the filters' distance to the left neighbour, and the seven
// passes of the Adam7 interlace scheme.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mirelo {

// Bytes of one packed row of `width` pixels; 0 for an unknown colour type.
size_t PngRowBytes(uint8_t color_type, uint8_t bit_depth, uint64_t width);
// Bytes per complete pixel (at least 1 for packed depths); 0 for an unknown
// colour type.
size_t PngPixelStep(uint8_t color_type, uint8_t bit_depth);
// Whether the writer can pack rows of this colour type and depth from the
// picture buffer.
bool IsWritableLayout(uint8_t color_type, uint8_t bit_depth);
// Whether the PNG standard allows this colour type and depth (PNG, IHDR):
// grey 1, 2, 4, 8, 16; palette 1, 2, 4, 8; RGB, grey with alpha and RGB with
// alpha 8 and 16.
bool IsStandardLayout(uint8_t color_type, uint8_t bit_depth);

// Whether a sample translation table (EncodeLevels, DecodeLevels) maps
// every value to itself, so that rows can be copied without it.
bool IsIdentityLevels(const std::array<uint8_t, 256>& levels);

struct TAdam7Pass {
  uint32_t first_column;
  uint32_t first_row;
  uint32_t column_step;
  uint32_t row_step;

  // Pixels of an image row of `width` pixels that fall into this pass.
  constexpr uint32_t Columns(uint32_t width) const {
    return width > first_column ? (width - first_column + column_step - 1) / column_step : 0;
  }
};

inline constexpr std::array<TAdam7Pass, 7> kAdam7Passes{{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

}  // namespace mirelo
