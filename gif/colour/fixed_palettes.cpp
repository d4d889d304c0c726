/*
 * Fills colour tables by formula or from literal values and passes each to CreatePalette, except
 * for the halftone palette, which HalftonePalette supplies.
 */
#include "gif/colour/fixed_palettes.h"

namespace mirelo {

PaletteHandle CreateNetscapePalette() {
  TColorTable entries;
  entries.reserve(216);
  for (int i = 0; i < 216; ++i) entries.push_back(NetscapeColor(i));
  return CreatePalette(std::move(entries));
}

PaletteHandle CreateGrayScalePalette() {
  TColorTable entries;
  entries.reserve(256);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256; the
  // values it takes in the loop, 0 to 255, fit the cast.
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i);
    entries.push_back(TRGBQuad::FromRGB(level, level, level));
  }
  return CreatePalette(std::move(entries));
}

PaletteHandle CreateMonochromePalette() {
  return CreatePalette({TRGBQuad::FromRGB(0, 0, 0), TRGBQuad::FromRGB(255, 255, 255)});
}

PaletteHandle CreateFourGrayPalette() {
  return CreatePalette({TRGBQuad::FromRGB(0, 0, 0), TRGBQuad::FromRGB(128, 128, 128), TRGBQuad::FromRGB(192, 192, 192),
                        TRGBQuad::FromRGB(255, 255, 255)});
}

PaletteHandle CreateHalftonePalette() { return HalftonePalette(); }

}  // namespace mirelo
