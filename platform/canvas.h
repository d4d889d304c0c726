// TCanvas: drawing on a bitmap. Copies between bitmaps sample the nearest
// source pixel: destination pixel d of a stretch takes source pixel
// floor(d × source size / destination size).
#pragma once

#include "platform/color.h"
#include "platform/graphic.h"

namespace mirelo {

class TBitmap;

struct TBrush {
  TColor color = clWhite;
};

class TCanvas : public TPersistent {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
  const char* ClassName() const override { return "TCanvas"; }

  TBitmap& Bitmap() { return bitmap_; }
  TBrush Brush;
  TNotifyEvent OnChange;

  // Pixel access as colours; reading outside the bitmap gives clNone,
  // writing there does nothing.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // Fills the rectangle (clipped to the bitmap) with the brush colour.
  void FillRect(const TRect& rect);
  // Copies `source_rect` of `source` into `dest_rect`, stretching by nearest
  // neighbour. Empty or inverted rectangles draw nothing.
  void CopyRect(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect);
  // As CopyRect, but where `mask` (1 bit per pixel, the source's size) has a
  // set bit the destination is kept.
  void MaskedCopyRect(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect, const TBitmap& mask);
  // Asks the graphic to draw itself at its own size, or stretched into a
  // rectangle.
  void Draw(int x, int y, TGraphic& graphic);
  void StretchDraw(const TRect& rect, TGraphic& graphic);

  void Changed();

 private:
  void Stretch(const TRect& dest_rect, const TBitmap& source, const TRect& source_rect, const TBitmap* mask);

  TBitmap& bitmap_;
};

}  // namespace mirelo
