/*
 * Builds fixed palettes by loop or from literal lists, passing entries to CreatePalette in index
 * order; the halftone one comes from HalftonePalette instead.
 */
#include "gif/fixed_palettes.h"

#include <vector>

namespace mirelo {

PaletteHandle CreateNetscapePalette() {
  std::vector<TPaletteEntry> entries;
  entries.reserve(216);
  for (int i = 0; i < 216; ++i) entries.push_back(NetscapeColor(i));
  return CreatePalette(std::move(entries));
}

PaletteHandle CreateGrayScalePalette() {
  std::vector<TPaletteEntry> entries;
  entries.reserve(256);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i);
    entries.push_back(TPaletteEntry{level, level, level, 0});
  }
  return CreatePalette(std::move(entries));
}

PaletteHandle CreateMonochromePalette() { return CreatePalette({{0, 0, 0, 0}, {255, 255, 255, 0}}); }

PaletteHandle CreateFourGrayPalette() {
  // The gray steps are uneven: 128, 64, then 63.
  return CreatePalette({{0, 0, 0, 0}, {128, 128, 128, 0}, {192, 192, 192, 0}, {255, 255, 255, 0}});
}

PaletteHandle CreateHalftonePalette() { return HalftonePalette(); }

}  // namespace mirelo
