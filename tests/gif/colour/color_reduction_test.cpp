// Colour reduction: each method's palette and lookup, the walk, and the
// empty result for what cannot be reduced.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gif/colour/color_lookup.h"
#include "gif/colour/color_reduction.h"
#include "gif/colour/dither.h"
#include "gif/colour/fixed_palettes.h"
#include "tests/gif/colour/reduction_fixtures.h"

namespace mirelo {
namespace {

using enum TPixelFormat;
using testing::Indices;
using testing::MakeBitmap;
using testing::Rgb;

// The palette's colours followed by black up to 256 entries.
TColorTable PaddedTable(TColorTable entries) {
  // Entries that resize adds are value-initialized, so they are black; a table longer than 256
  // would be cut to that size.
  entries.resize(256);
  return entries;
}

TEST(ReduceColors, DefaultMethodMapsA32BitSourceOntoTheCube) {
  auto source = MakeBitmap(3, 2,
                           {RGB(0, 0, 0), RGB(47, 47, 47), RGB(48, 48, 48),  //
                            RGB(255, 255, 255), RGB(255, 0, 0), RGB(128, 64, 200)},
                           pf32bit);
  auto result = ReduceColors(*source, 6, 0, 8, nullptr);
  // The format is checked after the call, since a reduction that converted its argument in place
  // would still give the right indices.
  EXPECT_EQ(source->PixelFormat(), pf32bit);  // read as 24-bit rows, one at a time, never converted
  ASSERT_EQ(result->PixelFormat(), pf8bit);
  ASSERT_EQ(result->Width(), 3);
  ASSERT_EQ(result->Height(), 2);
  // An index is 36 × red step + 6 × green step + blue step. Grey 47 still falls on step 0 while 48
  // reaches step 1, giving 36 + 6 + 1 = 43; (128, 64, 200) falls on steps 2, 1 and 3, giving 72 +
  // 6 + 3 = 81.
  EXPECT_EQ(Indices(*result), (std::vector<int>{0, 0, 43, 215, 180, 81}));
  EXPECT_EQ(result->ColorTable(), PaddedTable(CreateNetscapePalette()->entries));
}

TEST(ReduceColors, MethodZeroCopiesTo24BitsAndLeavesTheSource) {
  // Colours with three different components, such as (1, 2, 3), would show a swap of red and blue
  // that greys would hide.
  auto source = MakeBitmap(2, 2, {clRed, RGB(1, 2, 3), clWhite, RGB(200, 100, 50)}, pf32bit);
  auto result = ReduceColors(*source, 0, 0, 8, nullptr);
  EXPECT_EQ(source->PixelFormat(), pf32bit);
  ASSERT_EQ(result->PixelFormat(), pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(result->GetPixel(x, y), source->GetPixel(x, y));
}

TEST(ReduceColors, NothingToReduceWithGivesAnEmptyBitmap) {
  const struct {
    uint8_t method;
    uint8_t dither_kind;
    PaletteHandle custom;
  } cases[] = {
      {10, 0, nullptr}, {11, 0, nullptr},          {255, 0, nullptr},  // no such method
      {6, 7, nullptr},  {6, 255, nullptr},         {1, 7, nullptr},    // no such dither kind
      {9, 0, nullptr},  {9, 1, CreatePalette({})},                     // a custom palette without colours
  };
  // The custom method is tried both with a null handle and with a palette that exists but has no
  // entries; both must end the same way.
  for (const auto& c : cases) {
    auto source = MakeBitmap(2, 1, {clRed, clBlue}, pf32bit);
    auto result = ReduceColors(*source, c.method, c.dither_kind, 8, c.custom);
    // The casts make the message show numbers, because a uint8_t would be streamed as a character.
    EXPECT_TRUE(result->Empty()) << int{c.method} << " " << int{c.dither_kind};
    EXPECT_EQ(source->PixelFormat(), pf32bit);
  }
}

TEST(ReduceColors, FixedPalettesAndTheirLookups) {
  // Returning by value copies the entries, so the table stays valid after the temporary handle
  // from a Create call is gone.
  auto entries_of = [](const PaletteHandle& p) { return p->entries; };
  const auto statics = StaticColors();
  // Several colours sit on a boundary. Grey 160 is 32 away from both 128 and 192 and takes the
  // lower entry, 1. Monochrome switches between 127 and 128. The halftone cube starts at entry 10,
  // so steps 1, 2 and 3 give 10 + 36 + 12 + 3 = 61. Pure red becomes grey 76, its weighted
  // brightness rather than a third of 255.
  const struct {
    uint8_t method;
    TColorTable palette;
    TColor color;
    int index;
  } cases[] = {
      {1, {statics.begin(), statics.end()}, RGB(0, 0, 250), 16},
      {2, entries_of(HalftonePalette()), RGB(51, 102, 153), 10 + 36 + 12 + 3},
      {3, entries_of(CreateFourGrayPalette()), RGB(160, 160, 160), 1},
      {4, entries_of(CreateMonochromePalette()), RGB(128, 128, 128), 1},
      {4, entries_of(CreateMonochromePalette()), RGB(127, 127, 127), 0},
      {5, entries_of(CreateGrayScalePalette()), RGB(255, 0, 0), 76},
      {6, entries_of(CreateNetscapePalette()), RGB(128, 64, 200), 81},
  };
  for (const auto& c : cases) {
    auto source = MakeBitmap(1, 1, {c.color});
    auto result = ReduceColors(*source, c.method, 0, 8, nullptr);
    EXPECT_EQ(result->ColorTable(), PaddedTable(c.palette)) << int{c.method};
    EXPECT_EQ(Indices(*result), std::vector<int>{c.index}) << int{c.method};
  }
  // The loop takes its expected palette from the same function that is under test, so only this
  // literal pins the four greys themselves.
  EXPECT_EQ(CreateFourGrayPalette()->entries,
            (TColorTable{Rgb(0, 0, 0), Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(255, 255, 255)}));
}

TEST(ReduceColors, TheWalkAlternatesDirectionsForTheNearestColourCache) {
  // (8, 0, 0) and (15, 0, 0) share a cache key; the second row runs right to
  // left, so (15, 0, 0) is looked up first and decides for both.
  const PaletteHandle palette = CreatePalette({Rgb(0, 0, 0), Rgb(20, 0, 0)});
  auto source = MakeBitmap(2, 2, {clBlack, clBlack, RGB(8, 0, 0), RGB(15, 0, 0)});
  auto result = ReduceColors(*source, 9, 0, 8, palette);
  // On its own, red 8 is nearer to 0 (8 away) than to 20 (12 away), so a second row walked left to
  // right would give 0, 0. The 1 for red 8 can only come from the cached answer for red 15, which
  // is 5 away from 20.
  EXPECT_EQ(Indices(*result), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(result->ColorTable(), PaddedTable(palette->entries));
}

TEST(ReduceColors, AdaptivePalettes) {
  // Two colours: the reds and the blues each merge into their average.
  auto source = MakeBitmap(2, 2, {RGB(250, 0, 0), RGB(240, 0, 0), RGB(0, 0, 250), RGB(0, 0, 240)});
  auto result = ReduceColors(*source, 7, 0, 1, nullptr);
  // Each average is (250 + 240) / 2 = 245. Blue comes first although the image starts with red,
  // because the octree is read in child order and the blue branch (child 1) precedes the red one
  // (child 4).
  EXPECT_EQ(result->ColorTable(), PaddedTable({Rgb(0, 0, 245), Rgb(245, 0, 0)}));
  EXPECT_EQ(Indices(*result), (std::vector<int>{1, 1, 0, 0}));

  // Depths beyond 0 … 8 are held to that range instead of overrunning the table.
  for (int32_t depth : {-1, 9, 40}) {
    auto again = ReduceColors(*source, 7, 0, depth, nullptr);
    // Only size and width are compared, as the number of real colours differs with the depth that
    // is applied; the table is filled up to 256 entries in each case.
    EXPECT_EQ(again->ColorTable().size(), 256u) << depth;
    EXPECT_EQ(again->Width(), 2) << depth;
  }

  // With static colours: ten at each end, the image's colours from entry 10.
  auto statics_result = ReduceColors(*source, 8, 0, 8, nullptr);
  const auto table = statics_result->ColorTable();
  const auto statics = StaticColors();
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(table[i], statics[i]) << i;
    EXPECT_EQ(table[246 + i], statics[10 + i]) << i;
  }
  // The quad's fields run blue, green, red, so this is blue 240. With 236 free entries the four
  // colours stay unmerged, and 240 precedes 250 because their first differing bit is 0 in 240.
  EXPECT_EQ(table[10], (TRGBQuad{240, 0, 0, 0}));
  EXPECT_EQ(table[11], (TRGBQuad{250, 0, 0, 0}));
  EXPECT_EQ(table[12], (TRGBQuad{0, 0, 240, 0}));
  EXPECT_EQ(table[13], (TRGBQuad{0, 0, 250, 0}));
  // The pixels come in exactly the reverse of the table order: red 250, red 240, blue 250, blue
  // 240.
  EXPECT_EQ(Indices(*statics_result), (std::vector<int>{13, 12, 11, 10}));
}

// The photograph of the JPEG corpus (227 × 149, some 20 000 colours) as a
// 24-bit bitmap, from its binary PPM.
std::unique_ptr<TBitmap> Photograph() {
  std::ifstream file(std::string(MIRELO_CORPORA) + "/jpeg/testorig.ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  file >> magic >> width >> height >> maximum;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
  // general could swallow pixel bytes that happen to have the value of a space or newline.
  file.get();
  // A file that did not open also ends here, because the magic is then still empty.
  if (magic != "P6" || maximum != 255) return nullptr;
  auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
  std::vector<char> rgb(3 * static_cast<size_t>(width));
  for (int y = 0; y < height && file.read(rgb.data(), static_cast<std::streamsize>(rgb.size())); ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    // PPM stores red, green, blue and the bitmap row blue, green, red, so byte c of a pixel is
    // taken from byte 2 − c.
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(rgb[3 * static_cast<size_t>(x) + 2 - c]);
  }
  // A short read ends the loop early and leaves the stream failed, so a truncated file gives null
  // instead of a half-filled bitmap. The move is needed because the conditional expression would
  // otherwise try to copy the unique_ptr.
  return file ? std::move(bitmap) : nullptr;
}

size_t DistinctColours(TColorTable::const_iterator first, TColorTable::const_iterator last) {
  std::set<TColor> colours;
  for (auto it = first; it != last; ++it) colours.insert(it->ToColor());
  return colours.size();
}

TEST(ReduceColors, AnOptimizedTableOfNColoursHoldsNOnAPhotograph) {
  const auto photo = Photograph();
  // This has to be an ASSERT, since the photograph is dereferenced below.
  ASSERT_NE(photo, nullptr);
  for (int depth : {1, 2, 3, 4, 5, 6, 7, 8}) {
    const size_t n = size_t{1} << depth;
    const auto result = ReduceColors(*photo, 7, 0, depth, nullptr);
    const TColorTable table = result->ColorTable();
    // Only the first n entries count; at depth 3 these are entries 0 to 7, and the other 248 are
    // black padding.
    EXPECT_EQ(DistinctColours(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n)), n) << n << " colours";
    const std::vector<int> indices = Indices(*result);
    // Distinct entries alone could include colours that no pixel maps to, so the indices must also
    // take n different values.
    EXPECT_EQ(std::set<int>(indices.begin(), indices.end()).size(), n) << n << " colours used";
  }
  // With the static colours: 236 octree colours, apart from each other and
  // from the static ones.
  const TColorTable table = ReduceColors(*photo, 8, 0, 8, nullptr)->ColorTable();
  EXPECT_EQ(DistinctColours(table.begin() + 10, table.begin() + 246), 236u);
  const auto statics = StaticColors();
  for (size_t i = 10; i < 246; ++i) {
    EXPECT_TRUE(std::none_of(statics.begin(), statics.end(),
                             [&](const TRGBQuad& s) { return s.ToColor() == table[i].ToColor(); }))
        << "entry " << i << " repeats a static colour";
  }
}

TEST(ReduceColors, DitheredResultsAreTheEnginesWalk) {
  constexpr int kWidth = 7, kHeight = 5;
  TBitmap source(kWidth, kHeight, pf24bit);
  // The largest components are 37 × 6 = 222, 50 × 4 = 200 and 90 + 13 × 6 = 168, so no cast wraps.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      source.SetPixel(
          x, y, RGB(static_cast<uint8_t>(37 * x), static_cast<uint8_t>(50 * y), static_cast<uint8_t>(90 + 13 * x)));
  for (uint8_t kind = 1; kind <= 6; ++kind) {
    // Each kind starts with a fresh engine, as errors and direction carry over from row to row.
    // The lookup is declared first so that it outlives the engine using it.
    TNetscapeColorLookup lookup;
    auto engine = CreateDitherEngine(kind, kWidth, lookup);
    std::vector<int> expected(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      // DitherPixel moves the column on, and a row can end past either edge depending on its
      // direction, so both bounds are tested before the column is used as an index.
      for (int x = engine->Column(); x >= 0 && x < kWidth; x = engine->Column()) {
        const TColor c = source.GetPixel(x, y);
        expected[static_cast<size_t>(y * kWidth + x)] =
            engine->DitherPixel(GetRValue(c), GetGValue(c), GetBValue(c)).index;
      }
      engine->NextRow();
    }
    auto result = ReduceColors(source, 6, kind, 8, nullptr);
    EXPECT_EQ(Indices(*result), expected) << int{kind};
  }
}

}  // namespace
}  // namespace mirelo
