// The fixed palettes colour reduction chooses from. Each call returns a new
// palette the caller may change.
#pragma once

#include <cstdint>

#include "platform/palette.h"

namespace mirelo {

// Entry i of the 216-colour cube: i = 36 × r + 6 × g + b, colour
// (51 × r, 51 × g, 51 × b); red varies slowest.
constexpr TRGBQuad NetscapeColor(int index) {
  return TRGBQuad::FromRGB(static_cast<uint8_t>(51 * (index / 36)), static_cast<uint8_t>(51 * (index / 6 % 6)),
                           static_cast<uint8_t>(51 * (index % 6)));
}

// The 216-colour cube; also the display palette of dithered rendering.
PaletteHandle CreateNetscapePalette();
// 256 greys, entry i = (i, i, i).
PaletteHandle CreateGrayScalePalette();
// Black, then white.
PaletteHandle CreateMonochromePalette();
// The greys 0, 128, 192 and 255.
PaletteHandle CreateFourGrayPalette();
// The display's halftone palette.
PaletteHandle CreateHalftonePalette();

}  // namespace mirelo
