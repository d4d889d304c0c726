// Row reader and writer: rows from the top, the hand-over of a new 8- or
// 24-bit bitmap, and the errors of the writer.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gif/base/gif_exception.h"
#include "gif/colour/dib.h"
#include "tests/gif/colour/reduction_fixtures.h"

namespace mirelo {
namespace {

using enum TPixelFormat;

// An exception of another type is not caught here and fails the test through the framework.
// EXPECT_STREQ compares the characters, where EXPECT_EQ would compare two pointers.
template <typename E>
void ExpectThrowsWith(const std::function<void()>& action, const char* text) {
  try {
    action();
    ADD_FAILURE() << "no exception, expected " << text;
  } catch (const E& e) {
    EXPECT_STREQ(e.what(), text);
  }
}

TEST(DIBWriter, TwentyFourBitRowsAtOddWidthsReachTheTarget) {
  // These widths give rows of 3, 9 and 15 bytes, none a multiple of four, so a mix-up between the
  // row's length and its padded stride would show.
  for (int width : {1, 3, 5}) {
    TBitmap target;
    {
      // The inner scope matters: the target receives the bitmap when the writer is destroyed, and
      // the checks come after that.
      TDIBWriter writer(target, pf24bit, width, 3, nullptr);
      for (int y = 0; y < 3; ++y) {
        uint8_t* row = writer.ScanLine(y);
        // The rows' values cannot overlap, since i stays below 15 and rows are 40 apart; the
        // largest value is 80 + 14 = 94.
        for (int i = 0; i < 3 * width; ++i) row[i] = static_cast<uint8_t>(40 * y + i);
      }
    }
    ASSERT_EQ(target.PixelFormat(), pf24bit) << width;
    ASSERT_EQ(target.Width(), width);
    ASSERT_EQ(target.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int i = 0; i < 3 * width; ++i) EXPECT_EQ(target.ScanLine(y)[i], 40 * y + i) << width << " " << y << " " << i;
    // Rows come from the top: pixel (0, 0) holds blue 0, green 1, red 2.
    EXPECT_EQ(target.GetPixel(0, 0), RGB(2, 1, 0));
  }
}

TEST(DIBWriter, EightBitTableIsThePaletteThenBlackUpTo256) {
  TBitmap target;
  {
    TDIBWriter writer(target, pf8bit, 3, 2,
                      CreatePalette({testing::Rgb(255, 0, 0), testing::Rgb(0, 255, 0), testing::Rgb(1, 2, 3)}));
    // Index 200 lies beyond the three palette colours; it must arrive unchanged, not clamped, and
    // then refers to a black entry.
    const uint8_t rows[2][3] = {{0, 1, 2}, {2, 200, 1}};
    // ScanLine is called again for each pixel, so repeated calls for a row must keep what was
    // written to it before.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) writer.ScanLine(y)[x] = rows[y][x];
  }
  ASSERT_EQ(target.PixelFormat(), pf8bit);
  ASSERT_EQ(target.ColorTable().size(), 256u);
  EXPECT_EQ(target.ColorTable()[0], (TRGBQuad{0, 0, 255, 0}));
  EXPECT_EQ(target.ColorTable()[1], (TRGBQuad{0, 255, 0, 0}));
  EXPECT_EQ(target.ColorTable()[2], (TRGBQuad{3, 2, 1, 0}));
  for (size_t i = 3; i < 256; ++i) EXPECT_EQ(target.ColorTable()[i], TRGBQuad{}) << i;
  EXPECT_EQ(testing::Indices(target), (std::vector<int>{0, 1, 2, 2, 200, 1}));
  EXPECT_EQ(target.GetPixel(0, 0), clRed);
}

TEST(DIBWriter, TableWithoutPaletteOrFromALargerOne) {
  TBitmap without;
  {
    TDIBWriter writer(without, pf8bit, 1, 1, nullptr);
    writer.ScanLine(0)[0] = 7;
  }
  EXPECT_EQ(without.ColorTable(), std::vector<TRGBQuad>(256));
  EXPECT_EQ(testing::Indices(without), std::vector<int>{7});

  TColorTable many(300);
  // The cast wraps, so entry 256 has red 0 and entry 299 has red 43. Red 255 in the last entry of
  // the result therefore shows that the first 256 were kept; keeping the last 256 would leave 43
  // there.
  for (size_t i = 0; i < many.size(); ++i) many[i] = testing::Rgb(static_cast<uint8_t>(i), 0, 0);
  TBitmap larger;
  {
    TDIBWriter writer(larger, pf8bit, 1, 1, CreatePalette(many));
    // Asking for a row is enough to cause the hand-over; without this call the target would stay
    // as it was.
    writer.ScanLine(0);
  }
  ASSERT_EQ(larger.ColorTable().size(), 256u);
  EXPECT_EQ(larger.ColorTable()[255], (TRGBQuad{0, 0, 255, 0}));
}

TEST(DIBWriter, TargetUnchangedWithoutRowsOrWhileAnExceptionUnwinds) {
  TBitmap target(2, 2, pf32bit);
  { TDIBWriter writer(target, pf8bit, 5, 5, nullptr); }
  EXPECT_EQ(target.Width(), 2);
  EXPECT_EQ(target.PixelFormat(), pf32bit);
  try {
    TDIBWriter writer(target, pf8bit, 5, 5, nullptr);
    // Having asked for a row, the writer would replace the target with a 5 × 5 bitmap on a normal
    // exit, so only the unwinding exception can account for the unchanged target.
    writer.ScanLine(0)[0] = 1;
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(target.Width(), 2);
  EXPECT_EQ(target.PixelFormat(), pf32bit);
}

TEST(DIBWriter, FinishHandsOverAtOnce) {
  TBitmap target;
  TDIBWriter writer(target, pf24bit, 2, 1, nullptr);
  // Byte 5 is the red of pixel 1 (3 × 1 + 2). Bytes 3 and 4 are never written, so the expected
  // colour also relies on rows starting out as zero.
  writer.ScanLine(0)[5] = 9;
  // The writer is still alive during the checks below, so the result cannot come from its
  // destructor.
  writer.Finish();
  EXPECT_EQ(target.Width(), 2);
  EXPECT_EQ(target.GetPixel(1, 0), RGB(9, 0, 0));
}

TEST(DIBWriter, RejectsOtherFormatsSizesAndRows) {
  TBitmap target;
  // The lambda only constructs a writer, so the format must be refused before any row is
  // requested.
  for (TPixelFormat format : {pfDevice, pf1bit, pf4bit, pf15bit, pf16bit, pf32bit}) {
    ExpectThrowsWith<GIFException>([&] { TDIBWriter writer(target, format, 4, 4, nullptr); },
                                   "Unsupported PixelFormat");
  }
  for (const std::pair<int, int>& size : {std::pair{0, 4}, {4, 0}, {-1, 4}, {4, -3}}) {
    ExpectThrowsWith<GIFException>([&] { TDIBWriter writer(target, pf8bit, size.first, size.second, nullptr); },
                                   "Invalid image dimensions");
  }
  TDIBWriter writer(target, pf8bit, 4, 3, nullptr);
  // With three rows, −1 and 3 are the nearest values outside the valid range 0 to 2.
  for (int row : {-1, 3}) {
    ExpectThrowsWith<EInvalidGraphicOperation>([&] { writer.ScanLine(row); }, texts::kScanLineOutOfRange);
  }
}

TEST(DIBWriter, AnImpossibleSizeFailsBeforeAllocating) {
  TBitmap target;
  // The image would need 60000 × 60000 × 3 = 10 800 000 000 bytes, more than 32 bits can count.
  // The constructor accepts the size, and the error appears at the first request for a row.
  TDIBWriter writer(target, pf24bit, 60000, 60000, nullptr);
  ExpectThrowsWith<EOutOfMemory>([&] { writer.ScanLine(0); }, "Failed to allocate memory for GIF DIB");
}

TEST(DIBReader, ConvertsEachRowAsItIsReadFromTheTopLeavingTheBitmap) {
  auto bitmap = testing::MakeBitmap(3, 2, {clRed, clLime, clBlue, clWhite, clBlack, RGB(1, 2, 3)}, pf32bit);
  TDIBReader reader(*bitmap, pf24bit);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  const uint8_t* row1 = reader.ScanLine(1);
  // The bytes are copied out before row 0 is requested, so the test does not depend on the pointer
  // surviving another ScanLine call.
  EXPECT_EQ((std::vector<int>(row1, row1 + 9)), (std::vector<int>{255, 255, 255, 0, 0, 0, 3, 2, 1}));
  EXPECT_EQ(reader.ScanLine(0)[2], 255);  // red of pixel (0, 0)
  ExpectThrowsWith<EInvalidGraphicOperation>([&] { reader.ScanLine(2); }, texts::kScanLineOutOfRange);
  ExpectThrowsWith<EInvalidGraphicOperation>([&] { reader.ScanLine(-1); }, texts::kScanLineOutOfRange);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  EXPECT_EQ(bitmap->GetPixel(2, 1), RGB(1, 2, 3));

  // Down to a paletted format the rows are those of the converted bitmap.
  TBitmap converted;
  // The conversion is done on a copy, because SetPixelFormat changes the bitmap it is called on
  // and the source must stay 32-bit for the second reader.
  converted.Assign(bitmap.get());
  converted.SetPixelFormat(pf8bit);
  TDIBReader paletted(*bitmap, pf8bit);
  EXPECT_EQ(paletted.Colors(), converted.ColorTable());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(paletted.ScanLine(y)[x], converted.ScanLine(y)[x]) << x << "," << y;
}

TEST(DIBReader, ReadingKeepsSharedPixelsShared) {
  auto bitmap = testing::MakeBitmap(2, 1, {clRed, clBlue});
  TBitmap other;
  // Assign lets both bitmaps share one pixel store. Reading through a call that gives the bitmap
  // its own copy would end that sharing and fail the check.
  other.Assign(bitmap.get());
  TDIBReader reader(*bitmap, pf24bit);
  reader.ScanLine(0);
  EXPECT_TRUE(bitmap->SharesPixelsWith(other));
}

TEST(DIBRoundTrip, WriterThenReaderGiveTheSameRows) {
  for (int width : {1, 2, 7}) {
    TBitmap target;
    {
      // The writer's scope must close before the reader is made, as the target is still empty
      // until then.
      TDIBWriter writer(target, pf8bit, width, 3, nullptr);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) writer.ScanLine(y)[x] = static_cast<uint8_t>(y * 16 + x);
    }
    TDIBReader reader(target, pf8bit);
    // Values stay distinct across rows because x is at most 6, below the step of 16; the last one
    // is 2 × 16 + 6 = 38.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) EXPECT_EQ(reader.ScanLine(y)[x], y * 16 + x) << width;
  }
}

}  // namespace
}  // namespace mirelo
