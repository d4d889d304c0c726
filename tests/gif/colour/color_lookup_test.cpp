// Colour lookups: the cube, grey and threshold rules at their edges, and the
// nearest-colour lookup with its cache keyed by the top five bits.
#include <gtest/gtest.h>

#include "gif/colour/color_lookup.h"
#include "gif/colour/fixed_palettes.h"
#include "tests/gif/colour/reduction_fixtures.h"

namespace mirelo {
namespace {

using testing::Rgb;

TEST(NetscapeColorLookup, LevelsChangeAtTheRoundedUpBoundaries) {
  // Grey (c, c, c) has index 43 × level (36 + 6 + 1 per level).
  const struct {
    uint8_t component;
    int level;
  } cases[] = {{0, 0},   {47, 0},  {48, 1},  {98, 1},  {99, 2},  {149, 2},
               {150, 3}, {200, 3}, {201, 4}, {251, 4}, {252, 5}, {255, 5}};
  TNetscapeColorLookup lookup(nullptr);
  EXPECT_EQ(lookup.Colors(), 216);
  for (const auto& c : cases) {
    const TMappedColor mapped = lookup.MapColor(c.component, c.component, c.component);
    const auto level = static_cast<uint8_t>(51 * c.level);
    EXPECT_EQ(mapped, (TMappedColor{static_cast<uint8_t>(43 * c.level), Rgb(level, level, level)})) << int{c.component};
  }
}

TEST(NetscapeColorLookup, RedVariesSlowestAndBlueFastest) {
  TNetscapeColorLookup lookup(nullptr);
  EXPECT_EQ(lookup.MapColor(128, 64, 200), (TMappedColor{81, Rgb(102, 51, 153)}));  // levels 2, 1, 3
  EXPECT_EQ(lookup.MapColor(255, 0, 0).index, 180);
  EXPECT_EQ(lookup.MapColor(0, 255, 0).index, 30);
  EXPECT_EQ(lookup.MapColor(0, 0, 255).index, 5);
  EXPECT_EQ(lookup.MapColor(255, 255, 255).index, 215);
  // Every cube colour maps to its own entry of the fixed palette.
  const PaletteHandle cube = CreateNetscapePalette();
  ASSERT_EQ(cube->Count(), 216u);
  for (int i = 0; i < 216; ++i) {
    const TRGBQuad& e = cube->entries[static_cast<size_t>(i)];
    EXPECT_EQ(lookup.MapColor(e.red, e.green, e.blue),
              (TMappedColor{static_cast<uint8_t>(i), Rgb(e.red, e.green, e.blue)}));
  }
}

TEST(GrayScaleLookup, WeighsTheComponentsByLuminance) {
  TGrayScaleLookup lookup(nullptr);
  EXPECT_EQ(lookup.Colors(), 256);
  EXPECT_EQ(lookup.MapColor(255, 255, 255), (TMappedColor{255, Rgb(255, 255, 255)}));
  EXPECT_EQ(lookup.MapColor(255, 0, 0), (TMappedColor{76, Rgb(76, 76, 76)}));
  EXPECT_EQ(lookup.MapColor(0, 255, 0), (TMappedColor{149, Rgb(149, 149, 149)}));
  EXPECT_EQ(lookup.MapColor(0, 0, 255), (TMappedColor{28, Rgb(28, 28, 28)}));
  EXPECT_EQ(lookup.MapColor(0, 0, 0).index, 0);
}

TEST(MonochromeLookup, WhiteOnlyAboveTheThreshold) {
  TMonochromeLookup lookup(nullptr);
  EXPECT_EQ(lookup.Colors(), 2);
  const TMappedColor black{0, {0, 0, 0}};
  const TMappedColor white{1, {255, 255, 255}};
  EXPECT_EQ(lookup.MapColor(127, 127, 127), black);  // 256 × 127 = 32512
  EXPECT_EQ(lookup.MapColor(128, 128, 128), white);  // 32768
  EXPECT_EQ(lookup.MapColor(127, 128, 127), white);  // 32662
  EXPECT_EQ(lookup.MapColor(255, 255, 0), white);    // 232 × 255 = 59160
  EXPECT_EQ(lookup.MapColor(0, 0, 255), black);      // 7395
}

TEST(FastColorLookup, NearestBySumOfDifferencesWithTiesToTheLowerIndex) {
  TFastColorLookup lookup(CreateFourGrayPalette());
  EXPECT_EQ(lookup.Colors(), 4);
  EXPECT_EQ(lookup.MapColor(100, 100, 100), (TMappedColor{1, Rgb(128, 128, 128)}));  // 84 against 300
  EXPECT_EQ(lookup.MapColor(160, 160, 160), (TMappedColor{1, Rgb(128, 128, 128)}));  // 96 either way
  EXPECT_EQ(lookup.MapColor(224, 224, 224).index, 3);                                // 93 against 96
  // 220 against 308; by squared distance entry 1 would be nearer.
  EXPECT_EQ(lookup.MapColor(10, 200, 10).index, 0);
}

TEST(FastColorLookup, TheFirstColourOfAKeyDecidesForTheWholeKey) {
  // (8, 0, 0) and (15, 0, 0) share the key of red 8 … 15; alone, the first
  // is nearer entry 0 and the second nearer entry 1.
  const PaletteHandle palette = CreatePalette({Rgb(0, 0, 0), Rgb(20, 0, 0)});
  ASSERT_EQ(TFastColorLookup::Key(8, 0, 0), TFastColorLookup::Key(15, 0, 0));
  TFastColorLookup dark_first(palette);
  EXPECT_EQ(dark_first.MapColor(8, 0, 0).index, 0);
  EXPECT_EQ(dark_first.MapColor(15, 0, 0), (TMappedColor{0, Rgb(0, 0, 0)}));
  TFastColorLookup light_first(palette);
  EXPECT_EQ(light_first.MapColor(15, 0, 0).index, 1);
  EXPECT_EQ(light_first.MapColor(8, 0, 0), (TMappedColor{1, Rgb(20, 0, 0)}));
}

TEST(FastColorLookup, PaletteColoursAnswerForTheirKeyFirstEntryWinning) {
  // Entry 0 takes the key of black before the exact black of entry 1.
  TFastColorLookup lookup(CreatePalette({Rgb(5, 5, 5), Rgb(0, 0, 0), Rgb(250, 250, 250)}));
  EXPECT_EQ(lookup.MapColor(0, 0, 0), (TMappedColor{0, Rgb(5, 5, 5)}));
  EXPECT_EQ(lookup.MapColor(7, 1, 3).index, 0);
  EXPECT_EQ(lookup.MapColor(255, 255, 255).index, 2);
}

TEST(FastColorLookup, CountsAtMost256EntriesAndNoneWithoutAPalette) {
  EXPECT_EQ(TFastColorLookup(nullptr).Colors(), 0);
  EXPECT_EQ(TFastColorLookup(CreatePalette({})).Colors(), 0);
  TColorTable many(300, Rgb(9, 9, 9));
  many[299] = Rgb(200, 0, 0);  // beyond what a lookup index can name
  TFastColorLookup lookup(CreatePalette(many));
  EXPECT_EQ(lookup.Colors(), 256);
  EXPECT_EQ(lookup.MapColor(200, 0, 0).index, 0);
}

}  // namespace
}  // namespace mirelo
