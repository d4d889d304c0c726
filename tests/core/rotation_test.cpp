// Rotation of the scratch image before encoding.
#include <gtest/gtest.h>

#include "core/rotation.h"
#include "platform/bitmap.h"
#include "platform/picture.h"

namespace mirelo {
namespace {

using enum TPixelFormat;

// Pixels named by letters: colour RGB(letter, 0, 0).
TColor Letter(char c) { return RGB(static_cast<uint8_t>(c), 0, 0); }

// Reads the bitmap back from the top row down, one string per row, by turning the red byte of each
// pixel into a character, which undoes Letter. A bitmap of height 0 gives an empty vector,
// whatever its width.
std::vector<std::string> Rows(const TBitmap& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.Width(); ++x) row += static_cast<char>(GetRValue(bitmap.GetPixel(x, y)));
    rows.push_back(row);
  }
  return rows;
}

// The width is taken from the first row alone, so the rows have to be equally long: a longer one
// would write past the right edge. An empty list gives a 0 × 0 bitmap.
void Fill(TPicture& pane, const std::vector<std::string>& rows, TPixelFormat format = pf24bit) {
  TBitmap& bitmap = pane.Bitmap();
  bitmap.SetPixelFormat(format);
  bitmap.SetSize(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), Letter(rows[y][x]));
}

TEST(RotateImage, TurnsClockwiseIntoTheDisplayFormat) {
  struct Case {
    int angle;
    std::vector<std::string> want;
  };
  // At 90 degrees the left column, read from the bottom up, becomes the top row: "abc" over "def"
  // starts with "da". The 2 × 3 results also show that width and height change places, while 180
  // keeps them.
  const Case cases[] = {
      {90, {"da", "eb", "fc"}},
      {180, {"fed", "cba"}},
      {270, {"cf", "be", "ad"}},
  };
  for (const Case& c : cases) {
    TPicture pane;
    Fill(pane, {"abc", "def"});
    RotateImage(pane, c.angle);
    EXPECT_EQ(pane.Bitmap().PixelFormat(), pfDevice) << c.angle;
    EXPECT_EQ(Rows(pane.Bitmap()), c.want) << c.angle;
  }
}

TEST(RotateImage, SingleRowsColumnsAndEmptyBitmaps) {
  for (int angle : {90, 180, 270}) {
    TPicture one;
    Fill(one, {"a"});
    RotateImage(one, angle);
    EXPECT_EQ(Rows(one.Bitmap()), std::vector<std::string>{"a"});
    TPicture row;
    Fill(row, {"abcd"});
    RotateImage(row, angle);
    const std::vector<std::string> want = angle == 90    ? std::vector<std::string>{"a", "b", "c", "d"}
                                          : angle == 180 ? std::vector<std::string>{"dcba"}
                                                         : std::vector<std::string>{"d", "c", "b", "a"};
    EXPECT_EQ(Rows(row.Bitmap()), want) << angle;
  }
  // Five wide and no rows: the quarter turn still swaps the sides, giving 0 × 5.
  TPicture empty;
  empty.Bitmap().SetSize(5, 0);
  RotateImage(empty, 90);
  EXPECT_EQ(empty.Bitmap().Width(), 0);
  EXPECT_EQ(empty.Bitmap().Height(), 5);
  EXPECT_TRUE(empty.Bitmap().Empty());
}

TEST(RotateImage, APalettedSourceBecomesTrueColourWithItsColours) {
  TPicture pane;
  Fill(pane, {"ab", "cd"});
  TBitmap& bitmap = pane.Bitmap();
  bitmap.SetPixelFormat(pf8bit);  // halftone entries nearest to the letters
  // The expected colours are sampled after the change to 8 bits, because the palette may not hold
  // the exact letters.
  const TColor top_left = bitmap.GetPixel(0, 0);
  const TColor bottom_left = bitmap.GetPixel(0, 1);
  bitmap.SetTransparent(true);
  RotateImage(pane, 90);
  EXPECT_EQ(pane.Bitmap().PixelFormat(), pfDevice);
  EXPECT_TRUE(pane.Bitmap().ColorTable().empty());
  EXPECT_FALSE(pane.Bitmap().Transparent());
  // In a 2 × 2 picture a clockwise turn moves (0, 0) to (1, 0) and (0, 1) to (0, 0).
  EXPECT_EQ(pane.Bitmap().GetPixel(1, 0), top_left);
  EXPECT_EQ(pane.Bitmap().GetPixel(0, 0), bottom_left);
}

TEST(RotateImage, ThirtyTwoBitSourcesLoseTheirFourthByte) {
  TPicture pane;
  TBitmap& bitmap = pane.Bitmap();
  bitmap.SetPixelFormat(pf32bit);
  // With a single pixel the half turn leaves it in place, so byte 3 of the row is the same pixel's
  // fourth byte before and after.
  bitmap.SetSize(1, 1);
  bitmap.ScanLine(0)[3] = 0x80;
  RotateImage(pane, 180);
  EXPECT_EQ(pane.Bitmap().ScanLine(0)[3], 0);
}

}  // namespace
}  // namespace mirelo
