// Logical palettes and the fixed colour tables of the display.
//
// A logical palette is a colour table with the flags its entries are
// realised with. A palette handle is shared: a bitmap, a codec object and a
// caller may hold the same palette. Null means "no palette".
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/color_table.h"

namespace mirelo {

// Entry flag that keeps every entry distinct when the palette is realised.
inline constexpr uint8_t PC_NOCOLLAPSE = 4;

struct TPalette {
  TColorTable entries;
  // The flags of every entry (0 or PC_NOCOLLAPSE).
  uint8_t flags = 0;

  size_t Count() const { return entries.size(); }
};

using PaletteHandle = std::shared_ptr<TPalette>;

PaletteHandle CreatePalette(TColorTable entries, uint8_t flags = 0);

// The 20 static colours every palette display reserves: ten at the start and
// ten at the end of the system palette.
std::span<const TRGBQuad, 20> StaticColors();
// The display's stock default palette: the 20 static colours, in order.
PaletteHandle DefaultPalette();
// A 256-colour palette spread evenly over the colour space: the first ten
// static colours, a 6×6×6 cube, 20 greys between the cube's grey levels,
// the last ten static colours.
PaletteHandle HalftonePalette();
std::span<const TRGBQuad, 256> HalftoneQuads();
// The 16 colours of the VGA palette (black, maroon, ... white).
std::span<const TRGBQuad, 16> VgaQuads();
// Black and white, in that order.
std::span<const TRGBQuad, 2> MonochromeQuads();

}  // namespace mirelo
