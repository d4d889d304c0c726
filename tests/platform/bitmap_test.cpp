// Bitmaps: pixel formats and conversions, shared pixels, rows and masks.
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/exceptions.h"

namespace mirelo {
namespace {

using enum TPixelFormat;

// Pins down how bitmaps store, convert and share their pixels, using pictures small enough to work
// out by hand. Most tests set a few pixels, put the bitmap through one operation and read it back
// with GetPixel or ScanLine. Conversions run on assigned copies, so the source stays available for
// comparison; the remaining tests cover copy-on-write, row layout, resizing, masks and failed
// allocation.
TEST(Bitmap, ConversionsKeepColoursTheNewFormatCanHold) {
  const TColor colors[] = {clBlack, clWhite, clRed, RGB(0, 255, 0), clBlue, RGB(12, 34, 56), RGB(200, 100, 50)};
  TBitmap source(7, 1, pf24bit);
  for (int x = 0; x < 7; ++x) source.SetPixel(x, 0, colors[x]);
  for (TPixelFormat format : {pf32bit, pfDevice, pf24bit}) {
    TBitmap copy;
    copy.Assign(&source);
    copy.SetPixelFormat(format);
    for (int x = 0; x < 7; ++x) EXPECT_EQ(copy.GetPixel(x, 0), colors[x]) << static_cast<int>(format);
  }
  // 5-bit channels keep the top five bits, widened back by repeating them.
  TBitmap fifteen;
  fifteen.Assign(&source);
  fifteen.SetPixelFormat(pf15bit);
  EXPECT_EQ(fifteen.GetPixel(1, 0), clWhite);
  // Five bits are kept and the top ones repeated below: 34 >> 3 = 4, then (4 << 3) | (4 >> 2) =
  // 33. Likewise 12 becomes 8 and 56 becomes 57.
  EXPECT_EQ(fifteen.GetPixel(5, 0), RGB(8, 33, 57));
  TBitmap sixteen;
  sixteen.Assign(&source);
  sixteen.SetPixelFormat(pf16bit);
  // Green has six bits here, so 34 >> 2 = 8 widens to (8 << 2) | (8 >> 4) = 32; red and blue come
  // out as with 15 bits.
  EXPECT_EQ(sixteen.GetPixel(5, 0), RGB(8, 32, 57));
}

TEST(Bitmap, TrueColourDownToPalettedTakesTheNearestFixedColour) {
  TBitmap bitmap(3, 1, pf24bit);
  bitmap.SetPixel(0, 0, RGB(250, 250, 250));
  bitmap.SetPixel(1, 0, RGB(10, 0, 0));
  bitmap.SetPixel(2, 0, RGB(130, 0, 0));
  TBitmap mono;
  mono.Assign(&bitmap);
  mono.SetPixelFormat(pf1bit);
  EXPECT_EQ(mono.ColorTable().size(), 2u);
  EXPECT_EQ(mono.GetPixel(0, 0), clWhite);
  EXPECT_EQ(mono.GetPixel(1, 0), clBlack);
  TBitmap vga;
  vga.Assign(&bitmap);
  vga.SetPixelFormat(pf4bit);
  // 130 lies 2 away from 128 but 125 from full red, so the darker entry wins.
  EXPECT_EQ(vga.GetPixel(2, 0), RGB(128, 0, 0));  // maroon
  TBitmap eight;
  eight.Assign(&bitmap);
  eight.SetPixelFormat(pf8bit);
  EXPECT_EQ(eight.ColorTable().size(), 256u);
  EXPECT_EQ(eight.GetPixel(2, 0), RGB(128, 0, 0));
}

TEST(Bitmap, PalettedConversionsKeepATableThatFits) {
  TBitmap four(4, 1, pf4bit);
  four.SetColorTable({TRGBQuad{1, 2, 3, 0}, TRGBQuad{4, 5, 6, 0}, TRGBQuad{7, 8, 9, 0}});
  // Two pixels share a byte, the even one in the high half. Indices 0, 1, 2, 0 become 0x01, 0x20;
  // the OR relies on a new bitmap starting with zeros.
  for (int x = 0; x < 4; ++x) four.ScanLine(0)[x / 2] |= static_cast<uint8_t>((x % 3) << ((x & 1) ? 0 : 4));
  TBitmap eight;
  eight.Assign(&four);
  eight.SetPixelFormat(pf8bit);
  // The three-entry table moves over as it is instead of being replaced by a fixed palette, so the
  // indices stay valid.
  EXPECT_EQ(eight.ColorTable(), four.ColorTable());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(eight.ScanLine(0)[x], x % 3);
    EXPECT_EQ(eight.GetPixel(x, 0), four.GetPixel(x, 0));
  }
  TBitmap back;
  back.Assign(&eight);
  back.SetPixelFormat(pf4bit);
  // Three entries fit into the 16 a 4-bit bitmap can address, so the way back needs no colour
  // matching either.
  EXPECT_EQ(back.ColorTable(), four.ColorTable());
  for (int x = 0; x < 4; ++x) EXPECT_EQ(back.GetPixel(x, 0), four.GetPixel(x, 0));
}

TEST(Bitmap, IndicesBeyondTheColourTableReadAsBlack) {
  TBitmap bitmap(2, 1, pf8bit);
  bitmap.SetColorTable({TRGBQuad{255, 255, 255, 0}});
  // The table has one entry, so index 200 points far beyond it.
  bitmap.ScanLine(0)[1] = 200;
  EXPECT_EQ(bitmap.GetPixel(0, 0), clWhite);
  EXPECT_EQ(bitmap.GetPixel(1, 0), clBlack);
}

TEST(Bitmap, AssignedBitmapsSharePixelsUntilOneWrites) {
  TBitmap a(2, 2, pf24bit);
  a.SetPixel(0, 0, clRed);
  TBitmap b;
  b.Assign(&a);
  EXPECT_TRUE(b.SharesPixelsWith(a));
  // Writing gives b its own pixels first; a must keep its red.
  b.SetPixel(0, 0, clBlue);
  EXPECT_FALSE(b.SharesPixelsWith(a));
  EXPECT_EQ(a.GetPixel(0, 0), clRed);
  EXPECT_EQ(b.GetPixel(0, 0), clBlue);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, RowsAreAlignedAndCheckedAgainstTheHeight) {
  TBitmap bitmap(5, 3, pf24bit);
  // 5 * 3 = 15 bytes, rounded up to a multiple of four.
  EXPECT_EQ(bitmap.RowStride(), 16u);
  EXPECT_EQ(bitmap.ScanLine(0) - bitmap.ScanLine(1), 16);  // bottom-up in memory
  try {
    bitmap.ScanLine(3);
    ADD_FAILURE();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "スキャンラインのインデックスが範囲外です");
  }
  EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, ResizingKeepsThePixelsThatStayInside) {
  TBitmap bitmap(2, 2, pf24bit);
  bitmap.SetPixel(1, 1, clRed);
  bitmap.SetSize(3, 3);
  EXPECT_EQ(bitmap.GetPixel(1, 1), clRed);
  EXPECT_EQ(bitmap.GetPixel(2, 2), clBlack);
  bitmap.SetWidth(1);
  EXPECT_EQ(bitmap.Width(), 1);
  EXPECT_EQ(bitmap.Height(), 3);
}

TEST(Bitmap, TransparentColourIsTheBottomLeftPixelUnlessFixed) {
  TBitmap bitmap(2, 2, pf24bit);
  bitmap.SetPixel(0, 1, clLime);
  EXPECT_EQ(bitmap.TransparentColor(), clLime);
  bitmap.SetTransparentColor(clRed);
  EXPECT_EQ(bitmap.TransparentColor(), clRed);
  // The mask follows the colour passed in, not the red fixed above: matching pixels turn white,
  // others black.
  auto mask = bitmap.CreateMask(clLime);
  EXPECT_EQ(mask->PixelFormat(), pf1bit);
  EXPECT_EQ(mask->GetPixel(0, 1), clWhite);
  EXPECT_EQ(mask->GetPixel(1, 1), clBlack);
}

TEST(Bitmap, HugeSizesFailWithOutOfMemory) {
  TBitmap bitmap;
  EXPECT_THROW(bitmap.SetSize(100000, 100000), EOutOfMemory);
  // The failed resize must not leave the new dimensions behind without pixels.
  EXPECT_TRUE(bitmap.Empty());
}

}  // namespace
}  // namespace mirelo
