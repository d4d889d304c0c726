// The image pane puts the picture's pixels on screen stretched over the
// whole pane, the right way up and in the right colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "ui/image_pane.h"
#include "platform/bitmap.h"

namespace mirelo {
namespace {

TEST(ImagePane, StretchesThePictureOverThePane) {
  TImage pane;
  pane.resize(40, 30);
  EXPECT_FALSE(pane.ShowsPicture());

  // Two rows: red over blue, with a green pixel at the top right.
  TBitmap& bitmap = pane.Picture().Bitmap();
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(2, 2);
  bitmap.SetPixel(0, 0, clRed);
  bitmap.SetPixel(1, 0, clLime);
  bitmap.SetPixel(0, 1, clBlue);
  bitmap.SetPixel(1, 1, clBlue);
  EXPECT_TRUE(pane.ShowsPicture());

  const QImage shown = pane.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(40, 30));
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(19, 14), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(39, 0), QColor(0, 255, 0));
  EXPECT_EQ(shown.pixelColor(20, 14), QColor(0, 255, 0));
  EXPECT_EQ(shown.pixelColor(0, 15), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(39, 29), QColor(0, 0, 255));
}

}  // namespace
}  // namespace mirelo
