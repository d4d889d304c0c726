#include "platform/palette.h"

#include <array>
#include <limits>

namespace mirelo {

namespace {

constexpr std::array<TPaletteEntry, 20> kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

constexpr TRGBQuad Quad(uint8_t r, uint8_t g, uint8_t b) { return TRGBQuad{b, g, r, 0}; }

constexpr std::array<TRGBQuad, 16> kVga = {{
    Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
    Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(128, 128, 128),
    Quad(192, 192, 192), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
    Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255),
}};

constexpr std::array<TRGBQuad, 2> kMonochrome = {{Quad(0, 0, 0), Quad(255, 255, 255)}};

constexpr std::array<TRGBQuad, 256> MakeHalftone() {
  std::array<TRGBQuad, 256> table{};
  size_t n = 0;
  auto quad_of = [](const TPaletteEntry& e) { return Quad(e.red, e.green, e.blue); };
  for (size_t i = 0; i < 10; ++i) table[n++] = quad_of(kStaticColors[i]);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table[n++] = Quad(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51));
  // Greys at k × 255 / 25, leaving out the levels the cube already has.
  for (int k = 1; k < 25; ++k) {
    if (k % 5 == 0) continue;
    auto level = static_cast<uint8_t>((k * 255 + 12) / 25);
    table[n++] = Quad(level, level, level);
  }
  for (size_t i = 10; i < 20; ++i) table[n++] = quad_of(kStaticColors[i]);
  return table;
}

constexpr std::array<TRGBQuad, 256> kHalftone = MakeHalftone();

}  // namespace

PaletteHandle CreatePalette(std::vector<TPaletteEntry> entries) {
  auto palette = std::make_shared<TPalette>();
  palette->entries = std::move(entries);
  return palette;
}

PaletteHandle CreatePaletteFromQuads(std::span<const TRGBQuad> quads) {
  std::vector<TPaletteEntry> entries;
  entries.reserve(quads.size());
  for (const TRGBQuad& q : quads) entries.push_back(TPaletteEntry{q.red, q.green, q.blue, 0});
  return CreatePalette(std::move(entries));
}

std::vector<TRGBQuad> PaletteToQuads(const TPalette& palette) {
  std::vector<TRGBQuad> quads;
  quads.reserve(palette.entries.size());
  for (const TPaletteEntry& e : palette.entries) quads.push_back(TRGBQuad{e.blue, e.green, e.red, 0});
  return quads;
}

int NearestPaletteIndex(std::span<const TRGBQuad> table, TColor color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < table.size(); ++i) {
    const int dr = table[i].red - r, dg = table[i].green - g, db = table[i].blue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

int NearestPaletteIndex(const TPalette& palette, TColor color) {
  return NearestPaletteIndex(PaletteToQuads(palette), color);
}

std::span<const TPaletteEntry, 20> StaticColors() { return kStaticColors; }

PaletteHandle DefaultPalette() {
  return CreatePalette(std::vector<TPaletteEntry>(kStaticColors.begin(), kStaticColors.end()));
}

PaletteHandle HalftonePalette() { return CreatePaletteFromQuads(kHalftone); }
std::span<const TRGBQuad, 256> HalftoneQuads() { return kHalftone; }
std::span<const TRGBQuad, 16> VgaQuads() { return kVga; }
std::span<const TRGBQuad, 2> MonochromeQuads() { return kMonochrome; }

}  // namespace mirelo
