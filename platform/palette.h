// Logical palettes and the fixed colour tables of the display.
//
// A palette handle is shared: a bitmap, a codec object and a caller may hold
// the same palette. Null means "no palette".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/color.h"

namespace mirelo {

struct TPaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;

  constexpr TColor ToColor() const { return RGB(red, green, blue); }
  static constexpr TPaletteEntry FromColor(TColor c) {
    return TPaletteEntry{GetRValue(c), GetGValue(c), GetBValue(c), 0};
  }
  friend constexpr bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

struct TPalette {
  std::vector<TPaletteEntry> entries;

  size_t Count() const { return entries.size(); }
};

using PaletteHandle = std::shared_ptr<TPalette>;

PaletteHandle CreatePalette(std::vector<TPaletteEntry> entries);
PaletteHandle CreatePaletteFromQuads(std::span<const TRGBQuad> quads);
std::vector<TRGBQuad> PaletteToQuads(const TPalette& palette);

// Index of the entry closest to the colour (squared distance in RGB, the
// first of equally close entries wins). The palette must not be empty.
int NearestPaletteIndex(std::span<const TRGBQuad> table, TColor color);
int NearestPaletteIndex(const TPalette& palette, TColor color);

// The 20 static colours every palette display reserves: ten at the start and
// ten at the end of the system palette.
std::span<const TPaletteEntry, 20> StaticColors();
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
