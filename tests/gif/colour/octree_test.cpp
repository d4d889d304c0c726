// Octree quantisation: the order in which the tree is reduced, the
// depth-first palette, and the adaptive palette layouts.
#include <gtest/gtest.h>

#include <vector>

#include "gif/colour/dib.h"
#include "gif/colour/octree.h"
#include "tests/gif/colour/reduction_fixtures.h"

namespace mirelo {
namespace {

TColorTable Quantize(int max_colors, int leaf_depth, std::initializer_list<TRGBQuad> pixels) {
  TColorQuantizer quantizer(max_colors, leaf_depth);
  for (const TRGBQuad& p : pixels) quantizer.AddColor(p.red, p.green, p.blue);
  return quantizer.Colors();
}

using Colors = TColorTable;
using testing::Rgb;

// With leaves at depth 2 only the top two bits of each component matter.
// A = (0, 0, 0) and B = (64, 0, 0) share the depth-1 node under child 0 of
// the root; C = (128, 0, 0) and D = (192, 0, 0) share the one under child 4.
constexpr TRGBQuad A = Rgb(0, 0, 0), B = Rgb(64, 0, 0), C = Rgb(128, 0, 0), D = Rgb(192, 0, 0);

TEST(ColorQuantizer, ReducesTheMostRecentlyCreatedNodeOfTheDeepestDepthFirst) {
  // The fourth leaf is one too many: the node of C and D, created after the
  // node of A and B, is at the front of the depth-1 list and is merged.
  EXPECT_EQ(Quantize(3, 2, {A, B, C, D}), (Colors{A, B, Rgb(160, 0, 0)}));
  // Later pixels of a merged branch land in the merged leaf:
  // (128 + 192 + 192) div 3 = 170.
  EXPECT_EQ(Quantize(3, 2, {A, B, C, D, D}), (Colors{A, B, Rgb(170, 0, 0)}));
  // Created the other way round, the node of A and B is merged instead.
  EXPECT_EQ(Quantize(3, 2, {C, D, A, B}), (Colors{Rgb(32, 0, 0), C, D}));
}

TEST(ColorQuantizer, GoesUpADepthWhenTheDeeperListIsEmpty) {
  // One colour: after B the node of A and B is merged; after C the node of C
  // (one child, no leaf saved) and then the root are merged.
  TColorQuantizer quantizer(1, 2);
  for (const TRGBQuad& p : {A, B, C}) quantizer.AddColor(p.red, p.green, p.blue);
  EXPECT_EQ(quantizer.LeafCount(), 1);
  EXPECT_EQ(quantizer.Colors(), (Colors{Rgb(64, 0, 0)}));
}

TEST(ColorQuantizer, ReadsLeavesDepthFirstInChildOrder) {
  // Child index = 4 × red bit + 2 × green bit + blue bit: black, blue,
  // green, red, whatever order the pixels came in.
  EXPECT_EQ(Quantize(256, 8, {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(0, 0, 0)}),
            (Colors{Rgb(0, 0, 0), Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(255, 0, 0)}));
  // At depth 8 distinct colours stay apart; the order follows the bits from
  // the top: (1, 0, 0) and (2, 0, 0) first differ in bit 1 of red.
  EXPECT_EQ(Quantize(256, 8, {Rgb(2, 0, 0), Rgb(1, 0, 0), Rgb(1, 0, 0)}), (Colors{Rgb(1, 0, 0), Rgb(2, 0, 0)}));
}

TEST(ColorQuantizer, AveragesLargeLeavesWithoutOverflow) {
  // 16 843 010 white pixels sum to 4 294 967 550 per component, just past
  // what 32 bits hold.
  TColorQuantizer quantizer(2, 8);
  for (int i = 0; i < 16'843'010; ++i) quantizer.AddColor(255, 255, 255);
  EXPECT_EQ(quantizer.Colors(), (Colors{Rgb(255, 255, 255)}));
}

TEST(AdaptivePalette, OctreeColoursFromTheStartOpenPositionsRepeatingTheFirst) {
  auto bitmap = testing::MakeBitmap(3, 1, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)});
  TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
  const PaletteHandle palette = CreateAdaptivePalette(reader, 4, 8, false);
  EXPECT_EQ(palette->entries, (Colors{Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 0, 255)}));
}

TEST(AdaptivePalette, AMergeThatLeavesTooFewColoursIsMadeUpFromThePrunedOctants) {
  // Three colours in three octants of the root, two colours allowed: each
  // merge below the root removes no leaf, so the root itself is merged and
  // one colour is left, the average (42, 21, 0). The second entry is the
  // most populous octant the merge pruned: black, three pixels of six.
  auto bitmap = testing::MakeBitmap(
      6, 1, {RGB(0, 0, 0), RGB(128, 0, 0), RGB(0, 0, 0), RGB(0, 128, 0), RGB(128, 0, 0), RGB(0, 0, 0)});
  TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
  EXPECT_EQ(CreateAdaptivePalette(reader, 2, 8, false)->entries, (Colors{Rgb(42, 21, 0), Rgb(0, 0, 0)}));

  // Four colours, three allowed: black (three pixels), then green and red
  // (two each, in octant order: green's is 2, red's 4); blue (one) is left
  // out.
  auto four = testing::MakeBitmap(8, 1,
                                  {RGB(0, 0, 0), RGB(128, 0, 0), RGB(0, 128, 0), RGB(0, 0, 128), RGB(0, 0, 0),
                                   RGB(128, 0, 0), RGB(0, 128, 0), RGB(0, 0, 0)});
  TDIBReader four_reader(*four, TPixelFormat::pf24bit);
  EXPECT_EQ(CreateAdaptivePalette(four_reader, 3, 8, false)->entries,
            (Colors{Rgb(32, 32, 16), Rgb(0, 0, 0), Rgb(0, 128, 0)}));
}

TEST(AdaptivePalette, StaticColoursFrameTheOctreeColours) {
  auto bitmap = testing::MakeBitmap(2, 2, {RGB(10, 20, 30), RGB(200, 100, 0), RGB(10, 20, 30), RGB(0, 0, 0)});
  TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
  const PaletteHandle palette = CreateAdaptivePalette(reader, 256, 8, true);
  ASSERT_EQ(palette->Count(), 256u);
  const auto statics = StaticColors();
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(palette->entries[i], statics[i]) << i;
    EXPECT_EQ(palette->entries[246 + i], statics[10 + i]) << i;
  }
  EXPECT_EQ(palette->entries[10], Rgb(0, 0, 0));
  EXPECT_EQ(palette->entries[11], Rgb(10, 20, 30));
  EXPECT_EQ(palette->entries[12], Rgb(200, 100, 0));
  for (size_t i = 13; i < 246; ++i) EXPECT_EQ(palette->entries[i], statics[0]) << i;
}

}  // namespace
}  // namespace mirelo
