// Drawing: nearest-neighbour stretching, masked copies, fills, graphics.
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace mirelo {
namespace {

using enum TPixelFormat;

// Draws into small in-memory bitmaps through their canvases and reads the pixels back one by one,
// checking them against values worked out by hand or with the same integer arithmetic. This helper
// packs a source coordinate into a colour, x in red and y in green, so a wrong sample names the
// pixel it came from; coordinates must stay below 256, since the casts drop higher bits.
TColor Code(int x, int y) { return RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7); }

TEST(Canvas, StretchTakesFloorOfDestinationTimesSourceOverDestination) {
  // A 100 × 50 picture drawn into a 201 × 137 pane fills it completely.
  TBitmap source(100, 50, pf24bit);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) source.SetPixel(x, y, Code(x, y));
  TBitmap pane(201, 137, pfDevice);
  pane.Canvas().StretchDraw(Rect(0, 0, 201, 137), source);
  // The integer division rounds down, so the last column 200 reads 200 * 100 / 201 = 99 and the
  // last row 136 reads 136 * 50 / 137 = 49, still inside the source.
  for (int y = 0; y < 137; ++y)
    for (int x = 0; x < 201; ++x) ASSERT_EQ(pane.GetPixel(x, y), Code(x * 100 / 201, y * 50 / 137)) << x << "," << y;
}

TEST(Canvas, ShrinkingAndClippingSampleTheSameWay) {
  TBitmap source(10, 10, pf8bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) source.SetPixel(x, y, (x + y) % 2 ? clWhite : clBlack);
  TBitmap target(4, 4, pf24bit);
  target.Canvas().Brush.color = clRed;
  target.Canvas().FillRect(Rect(-5, -5, 50, 50));
  // Only the part of the destination inside the bitmap is drawn.
  target.Canvas().CopyRect(Rect(-2, 1, 3, 6), source, Rect(0, 0, 10, 10));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      TColor want = clRed;
      if (x < 3 && y >= 1) {
        // The destination is 5 by 5 from (-2, 1), and clipping must not shift the sampling: x = 0
        // reads column 4. Both coordinates come out even, which expects black; a sample one column
        // off would be white.
        const int sx = (x + 2) * 10 / 5, sy = (y - 1) * 10 / 5;
        want = (sx + sy) % 2 ? clWhite : clBlack;
      }
      EXPECT_EQ(target.GetPixel(x, y), want) << x << "," << y;
    }
  }
}

TEST(Canvas, MaskedCopyKeepsTheDestinationWhereTheMaskIsSet) {
  TBitmap source(2, 2, pf24bit);
  source.Canvas().Brush.color = clBlue;
  source.Canvas().FillRect(Rect(0, 0, 2, 2));
  source.SetPixel(1, 0, clLime);
  auto mask = source.CreateMask(clLime);
  TBitmap target(4, 4, pfDevice);
  target.Canvas().Brush.color = clWhite;
  target.Canvas().FillRect(Rect(0, 0, 4, 4));
  // Each source pixel covers a 2 by 2 block, so the masked lime pixel (1, 0) leaves columns 2 and
  // 3 of rows 0 and 1 white.
  target.Canvas().MaskedCopyRect(Rect(0, 0, 4, 4), source, Rect(0, 0, 2, 2), *mask);
  EXPECT_EQ(target.GetPixel(0, 0), clBlue);
  EXPECT_EQ(target.GetPixel(2, 0), clWhite);
  EXPECT_EQ(target.GetPixel(3, 1), clWhite);
  EXPECT_EQ(target.GetPixel(3, 2), clBlue);
}

TEST(Canvas, TransparentBitmapDrawsThroughItsMask) {
  TBitmap source(2, 1, pf24bit);
  source.SetPixel(0, 0, clRed);
  source.SetPixel(1, 0, clLime);
  source.SetTransparent(true);
  source.SetTransparentColor(clLime);
  TBitmap target(2, 1, pf24bit);
  target.Canvas().Brush.color = clBlue;
  target.Canvas().FillRect(Rect(0, 0, 2, 1));
  target.Canvas().Draw(0, 0, source);
  EXPECT_EQ(target.GetPixel(0, 0), clRed);
  EXPECT_EQ(target.GetPixel(1, 0), clBlue);
}

TEST(Canvas, DrawingIntoAPalettedBitmapPicksTheNearestEntry) {
  TBitmap target(1, 1, pf8bit);
  // TRGBQuad lists blue, green, red, so the second entry is red 200; pure red is 55 away from it
  // and 255 from black.
  target.SetColorTable({TRGBQuad{0, 0, 0, 0}, TRGBQuad{0, 0, 200, 0}});
  target.Canvas().Brush.color = clRed;
  target.Canvas().FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(target.GetPixel(0, 0), RGB(200, 0, 0));
}

TEST(Canvas, ChangesAreReportedToTheBitmap) {
  TBitmap bitmap(1, 1, pf24bit);
  int changes = 0;
  bitmap.OnChange = [&](TObject*) { ++changes; };
  bitmap.Canvas().SetPixel(0, 0, clRed);
  EXPECT_GT(changes, 0);
  EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixel(5, 5), clNone);
}

}  // namespace
}  // namespace mirelo
