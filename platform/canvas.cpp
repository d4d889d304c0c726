/*
 * Fills and copies pixels on a bitmap the canvas holds by reference. CopyRect and MaskedCopyRect
 * both go through Stretch, which works out the source columns once, then decodes, samples and
 * encodes row by row, so the two bitmaps may differ in pixel format. Draw and StretchDraw go the
 * other way and hand the canvas to the graphic, which draws itself. The canvas's own pixel writes
 * end in Changed, while calls that return early for an empty area do not notify.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/pixel_rows.h"

namespace mirelo {

namespace {

// Rounds towards negative infinity where plain division rounds towards zero: -3 / 2 gives -1 with
// remainder -1, the signs differ, so the result is -2.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

TColor TCanvas::Pixel(int x, int y) const { return bitmap_.GetPixel(x, y); }

void TCanvas::SetPixel(int x, int y, TColor color) {
  bitmap_.SetPixel(x, y, color);
  // Listeners are told even when the point lay outside the bitmap and nothing was written.
  Changed();
}

void TCanvas::FillRect(const TRect& rect) {
  // Swapped edges are put in order first, so left 8 and right 3 fill columns 3 to 7, unlike in
  // Stretch, which draws nothing for them.
  const int left = std::max(0, std::min(rect.left, rect.right));
  const int right = std::min(bitmap_.Width(), std::max(rect.left, rect.right));
  const int top = std::max(0, std::min(rect.top, rect.bottom));
  const int bottom = std::min(bitmap_.Height(), std::max(rect.top, rect.bottom));
  if (left >= right || top >= bottom) return;
  const TPixelFormat format = bitmap_.PixelFormat();
  // One row of the brush colour is built once and encoded into every line.
  std::vector<TRGBQuad> fill(static_cast<size_t>(right - left), TRGBQuad::FromColor(ColorToRGB(Brush.color)));
  NearestColorMapper mapper(bitmap_.ColorTable());
  for (int y = top; y < bottom; ++y)
    EncodePixels(format, fill.data(), bitmap_.ScanLine(y), left, right - left, &mapper);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect) {
  Stretch(dest_rect, source, source_rect, nullptr);
}

void TCanvas::MaskedCopyRect(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect,
                             const TBitmap& mask) {
  Stretch(dest_rect, source, source_rect, &mask);
}

void TCanvas::Stretch(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect, const TBitmap* mask) {
  const int64_t dest_w = dest_rect.Width(), dest_h = dest_rect.Height();
  const int64_t src_w = source_rect.Width(), src_h = source_rect.Height();
  if (dest_w <= 0 || dest_h <= 0 || src_w <= 0 || src_h <= 0 || source.Empty() || bitmap_.Empty()) return;

  // The destination pixels to visit, clipped to the bitmap.
  const int x0 = std::max(0, dest_rect.left);
  const int x1 = std::min(bitmap_.Width(), dest_rect.right);
  const int y0 = std::max(0, dest_rect.top);
  const int y1 = std::min(bitmap_.Height(), dest_rect.bottom);
  if (x0 >= x1 || y0 >= y1) return;

  // Source column of every destination column; -1 when it falls outside.
  std::vector<int> columns(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    // The 64-bit width keeps the product from overflowing. Two source pixels from column 10
    // stretched over four give columns 10, 10, 11, 11.
    const int64_t sx = source_rect.left + FloorDiv((x - dest_rect.left) * src_w, dest_w);
    columns[static_cast<size_t>(x - x0)] = (sx >= 0 && sx < source.Width()) ? static_cast<int>(sx) : -1;
  }

  // Only the source columns the destination samples are decoded: a copy
  // clipped to a small canvas from a wide source stays cheap.
  int first_column = source.Width();
  int last_column = -1;
  for (int sx : columns) {
    if (sx < 0) continue;
    first_column = std::min(first_column, sx);
    last_column = std::max(last_column, sx);
  }
  if (last_column < 0) return;
  // Columns now index source_row, which starts at first_column: 10, 10, 11, 11 become 0, 0, 1, 1.
  // The -1 marks stay.
  for (int& sx : columns)
    if (sx >= 0) sx -= first_column;

  const TBitmapImage& src = source.Image();
  std::vector<TRGBQuad> source_row(static_cast<size_t>(last_column - first_column + 1));
  std::vector<TRGBQuad> out(static_cast<size_t>(x1 - x0));
  int decoded_row = -1;
  // A whole row may be encoded in one go only if every pixel in it is replaced; otherwise pixels
  // are written singly, so that skipped ones keep their old value.
  const bool any_skipped = mask != nullptr || std::find(columns.begin(), columns.end(), -1) != columns.end();
  const TPixelFormat dest_format = bitmap_.PixelFormat();
  NearestColorMapper mapper(bitmap_.ColorTable());
  for (int y = y0; y < y1; ++y) {
    const int64_t sy = source_rect.top + FloorDiv((y - dest_rect.top) * src_h, dest_h);
    if (sy < 0 || sy >= src.height) continue;
    // When enlarging, neighbouring destination rows sample the same source row, which is then
    // decoded only once.
    if (decoded_row != sy) {
      DecodePixels(src.format, src.colors, src.Row(static_cast<int>(sy)), first_column, last_column - first_column + 1,
                   source_row.data());
      decoded_row = static_cast<int>(sy);
    }
    const uint8_t* mask_row = mask != nullptr && sy < mask->Height() ? mask->ScanLine(static_cast<int>(sy)) : nullptr;
    uint8_t* dest_row = bitmap_.ScanLine(y);
    if (!any_skipped) {
      for (size_t i = 0; i < columns.size(); ++i) out[i] = source_row[static_cast<size_t>(columns[i])];
      EncodePixels(dest_format, out.data(), dest_row, x0, x1 - x0, &mapper);
      continue;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      const int sx = columns[i];
      if (sx < 0) continue;
      if (mask != nullptr) {
        // The mask is addressed by the source's own columns, so the offset taken off above is
        // added back. Pixels beyond the mask's width or height count as masked and are kept.
        const int mask_x = sx + first_column;
        if (mask_row == nullptr || mask_x >= mask->Width()) continue;
        if (PackedIndex(mask_row, mask_x, 1) != 0) continue;
      }
      EncodePixels(dest_format, &source_row[static_cast<size_t>(sx)], dest_row, x0 + static_cast<int>(i), 1, &mapper);
    }
  }
  Changed();
}

void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  graphic.Draw(*this, Rect(x, y, x + graphic.Width(), y + graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) { graphic.Draw(*this, rect); }

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace mirelo
