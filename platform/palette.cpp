/*
 * Keeps the fixed colour tables as compile-time constants and hands them out in two ways. The span
 * functions return views of the constant arrays, which stay valid for the whole run. The palette
 * functions copy a table into a newly allocated palette on each call, so editing one result leaves
 * the constants and later palettes as they were.
 */
#include "platform/palette.h"

#include <array>

namespace mirelo {

namespace {

constexpr TRGBQuad Quad(uint8_t r, uint8_t g, uint8_t b) { return TRGBQuad::FromRGB(r, g, b); }

// clang-format off: four colours to a row, as the tables are printed
constexpr std::array<TRGBQuad, 20> kStaticColors = {{
    Quad(0, 0, 0),       Quad(128, 0, 0),     Quad(0, 128, 0),     Quad(128, 128, 0),   Quad(0, 0, 128),
    Quad(128, 0, 128),   Quad(0, 128, 128),   Quad(192, 192, 192), Quad(192, 220, 192), Quad(166, 202, 240),
    Quad(255, 251, 240), Quad(160, 160, 164), Quad(128, 128, 128), Quad(255, 0, 0),     Quad(0, 255, 0),
    Quad(255, 255, 0),   Quad(0, 0, 255),     Quad(255, 0, 255),   Quad(0, 255, 255),   Quad(255, 255, 255),
}};

// The greys sit differently from the static colours: here 128 is entry 7 and 192 entry 8, while
// kStaticColors has 192 at 7 and 128 at 12, so indices cannot be shared between the two tables.
constexpr std::array<TRGBQuad, 16> kVga = {{
    Quad(0, 0, 0),
    Quad(128, 0, 0),
    Quad(0, 128, 0),
    Quad(128, 128, 0),
    Quad(0, 0, 128),
    Quad(128, 0, 128),
    Quad(0, 128, 128),
    Quad(128, 128, 128),
    Quad(192, 192, 192),
    Quad(255, 0, 0),
    Quad(0, 255, 0),
    Quad(255, 255, 0),
    Quad(0, 0, 255),
    Quad(255, 0, 255),
    Quad(0, 255, 255),
    Quad(255, 255, 255),
}};
// clang-format on

constexpr std::array<TRGBQuad, 2> kMonochrome = {{Quad(0, 0, 0), Quad(255, 255, 255)}};

// Fills exactly 256 entries: statics at 0-9, the cube at 10-225 (blue runs fastest), greys at
// 226-245, statics at 246-255. Colours may repeat; black is both entry 0 and entry 10.
constexpr std::array<TRGBQuad, 256> MakeHalftone() {
  std::array<TRGBQuad, 256> table{};
  size_t n = 0;
  for (size_t i = 0; i < 10; ++i) table[n++] = kStaticColors[i];
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table[n++] = Quad(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51));
  // Greys at k × 255 / 25, leaving out the levels the cube already has.
  for (int k = 1; k < 25; ++k) {
    if (k % 5 == 0) continue;
    // Adding 12 rounds to the nearest level: k = 1 gives 267 / 25 = 10, k = 24 gives 245.
    auto level = static_cast<uint8_t>((k * 255 + 12) / 25);
    table[n++] = Quad(level, level, level);
  }
  for (size_t i = 10; i < 20; ++i) table[n++] = kStaticColors[i];
  return table;
}

constexpr std::array<TRGBQuad, 256> kHalftone = MakeHalftone();

}  // namespace

PaletteHandle CreatePalette(TColorTable entries, uint8_t flags) {
  auto palette = std::make_shared<TPalette>();
  palette->entries = std::move(entries);
  palette->flags = flags;
  return palette;
}

std::span<const TRGBQuad, 20> StaticColors() { return kStaticColors; }

PaletteHandle DefaultPalette() { return CreatePalette(TColorTable(kStaticColors.begin(), kStaticColors.end())); }

PaletteHandle HalftonePalette() { return CreatePalette(TColorTable(kHalftone.begin(), kHalftone.end())); }
std::span<const TRGBQuad, 256> HalftoneQuads() { return kHalftone; }
std::span<const TRGBQuad, 16> VgaQuads() { return kVga; }
std::span<const TRGBQuad, 2> MonochromeQuads() { return kMonochrome; }

}  // namespace mirelo
