/*
 * Turns the bitmap of a picture pane in place by building a rotated copy: each source row is
 * decoded once into 32-bit pixels, scattered to its new places, and the finished copy is assigned
 * back over the original.
 */
#include "core/rotation.h"

#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/pixel_rows.h"

namespace mirelo {

void RotateImage(TPicture& pane, int angle) {
  if (angle != 90 && angle != 180 && angle != 270) return;
  TBitmap& bitmap = pane.Bitmap();
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  const bool quarter = angle != 180;
  // A quarter turn swaps the sides: 640 by 480 becomes 480 by 640.
  TBitmap rotated(quarter ? h : w, quarter ? w : h, TPixelFormat::pfDevice);

  // Source pixel (x, y) lands at:
  //    90: column h-1-y, row x
  //   180: column w-1-x, row h-1-y
  //   270: column y,     row w-1-x
  const TBitmapImage& source = bitmap.Image();
  // Row addresses are gathered once, because a quarter turn spreads each source row over all w
  // target rows.
  std::vector<uint8_t*> target_rows(static_cast<size_t>(rotated.Height()));
  for (int r = 0; r < rotated.Height(); ++r) target_rows[static_cast<size_t>(r)] = rotated.ScanLine(r);
  std::vector<TRGBQuad> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    DecodeRow(source, source.Row(y), row.data());
    for (TRGBQuad& pixel : row) pixel.reserved = 0;  // the display format has no fourth channel
    if (angle == 180) {
      auto* out = target_rows[static_cast<size_t>(h - 1 - y)];
      for (int x = 0; x < w; ++x)
        std::memcpy(out + 4 * static_cast<size_t>(w - 1 - x), &row[static_cast<size_t>(x)], 4);
      continue;
    }
    // At a quarter turn a source row fills a single target column, so its byte offset is fixed for
    // the row. With h = 3 at 90 degrees, row 0 goes to column 2, offset 8.
    const size_t column_offset = 4 * static_cast<size_t>(angle == 90 ? h - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      const int new_row = angle == 90 ? x : w - 1 - x;
      std::memcpy(target_rows[static_cast<size_t>(new_row)] + column_offset, &row[static_cast<size_t>(x)], 4);
    }
  }
  // Comes after the loop because `source` refers to this bitmap's own pixels.
  bitmap.Assign(&rotated);
  bitmap.SetTransparent(false);
}

}  // namespace mirelo
