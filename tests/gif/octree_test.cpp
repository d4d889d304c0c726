// Octree quantisation: the order in which the tree is reduced, the
// depth-first palette, and the adaptive palette layouts.
#include <gtest/gtest.h>

#include <vector>

#include "gif/dib.h"
#include "gif/octree.h"
#include "reduction_fixtures.h"

namespace mirelo {
namespace {

std::vector<TPaletteEntry> Quantize(int max_colors, int leaf_depth, std::initializer_list<TPaletteEntry> pixels) {
  TColorQuantizer quantizer(max_colors, leaf_depth);
  for (const TPaletteEntry& p : pixels) quantizer.AddColor(p.red, p.green, p.blue);
  return quantizer.Colors();
}

using Colors = std::vector<TPaletteEntry>;

// With leaves at depth 2 only the top two bits of each component matter.
// A = (0, 0, 0) and B = (64, 0, 0) share the depth-1 node under child 0 of
// the root; C = (128, 0, 0) and D = (192, 0, 0) share the one under child 4.
constexpr TPaletteEntry A{0, 0, 0, 0}, B{64, 0, 0, 0}, C{128, 0, 0, 0}, D{192, 0, 0, 0};

TEST(ColorQuantizer, ReducesTheMostRecentlyCreatedNodeOfTheDeepestDepthFirst) {
  // The fourth leaf is one too many: the node of C and D, created after the
  // node of A and B, is at the front of the depth-1 list and is merged.
  EXPECT_EQ(Quantize(3, 2, {A, B, C, D}), (Colors{A, B, {160, 0, 0, 0}}));
  // Later pixels of a merged branch land in the merged leaf:
  // (128 + 192 + 192) div 3 = 170.
  EXPECT_EQ(Quantize(3, 2, {A, B, C, D, D}), (Colors{A, B, {170, 0, 0, 0}}));
  // Created the other way round, the node of A and B is merged instead.
  EXPECT_EQ(Quantize(3, 2, {C, D, A, B}), (Colors{{32, 0, 0, 0}, C, D}));
}

TEST(ColorQuantizer, GoesUpADepthWhenTheDeeperListIsEmpty) {
  // One colour: after B the node of A and B is merged; after C the node of C
  // (one child, no leaf saved) and then the root are merged.
  TColorQuantizer quantizer(1, 2);
  for (const TPaletteEntry& p : {A, B, C}) quantizer.AddColor(p.red, p.green, p.blue);
  EXPECT_EQ(quantizer.LeafCount(), 1);
  EXPECT_EQ(quantizer.Colors(), (Colors{{64, 0, 0, 0}}));
}

TEST(ColorQuantizer, ReadsLeavesDepthFirstInChildOrder) {
  // Child index = 4 × red bit + 2 × green bit + blue bit: black, blue,
  // green, red, whatever order the pixels came in.
  EXPECT_EQ(Quantize(256, 8, {{255, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}}),
            (Colors{{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}));
  // At depth 8 distinct colours stay apart; the order follows the bits from
  // the top: (1, 0, 0) and (2, 0, 0) first differ in bit 1 of red.
  EXPECT_EQ(Quantize(256, 8, {{2, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}), (Colors{{1, 0, 0, 0}, {2, 0, 0, 0}}));
}

TEST(ColorQuantizer, AveragesLargeLeavesWithoutOverflow) {
  // 16 843 010 white pixels sum to 4 294 967 550 per component, just past
  // what 32 bits hold.
  TColorQuantizer quantizer(2, 8);
  for (int i = 0; i < 16'843'010; ++i) quantizer.AddColor(255, 255, 255);
  EXPECT_EQ(quantizer.Colors(), (Colors{{255, 255, 255, 0}}));
}

TEST(AdaptivePalette, OctreeColoursFromTheStartOpenPositionsRepeatingTheFirst) {
  auto bitmap = testing::MakeBitmap(3, 1, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)});
  TDIBReader reader(*bitmap, TPixelFormat::pf24bit);
  const PaletteHandle palette = CreateAdaptivePalette(reader, 4, 8, false);
  EXPECT_EQ(palette->entries, (Colors{{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {0, 0, 255, 0}}));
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
  EXPECT_EQ(palette->entries[10], (TPaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(palette->entries[11], (TPaletteEntry{10, 20, 30, 0}));
  EXPECT_EQ(palette->entries[12], (TPaletteEntry{200, 100, 0, 0}));
  for (size_t i = 13; i < 246; ++i) EXPECT_EQ(palette->entries[i], statics[0]) << i;
}

}  // namespace
}  // namespace mirelo
