// TBitmap: the raster image every part of the program exchanges.
//
// Pixels live in one block of rows, each 4-byte aligned, stored bottom-up like
// a device-independent bitmap (or top-down when a file was stored so), with a
// colour table for 1, 4 and 8 bits per pixel.
//
// Copy on write: the rows and the colour table are a TBitmapImage that
// bitmaps share. Assign (and every copy a graphic makes of a bitmap) only
// adds a reference; the first write through a bitmap (ScanLine on a non-const
// bitmap, SetPixel, drawing on its canvas, SetColorTable, SetSize,
// SetPixelFormat) gives that bitmap a copy of its own first, so the others
// never see the change. Reading never copies: read through the const
// ScanLine, Image() or the row readers of pixel_rows.h.
//
// Rows of a mapped file: a bitmap file whose rows are stored as the image
// keeps them is not read but mapped (platform/file_mapping.h), and the
// image's rows are the file's bytes where they lie (at any address: rows of
// a mapped image need not be aligned). Such an image counts as shared: the
// first write copies it into ordinary memory, as above, so the file is never
// written. Its memory is read-only; a write that bypassed the copy would
// fault rather than change anything.
//
// Threads: one TBitmap object is used by one thread at a time (its members
// have no lock). Distinct TBitmap objects that share an image may be read
// and written on different threads at once: a shared image is only ever
// read, its reference count is atomic, and a writer copies before it writes.
// To hand a picture to another thread, assign it to a bitmap that thread
// owns before the thread starts (or under a lock the two share).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "platform/bitmap_image.h"
#include "platform/color.h"
#include "platform/graphic.h"
#include "platform/palette.h"

namespace mirelo {

enum class TTransparentMode { tmAuto, tmFixed };

class TCanvas;

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pfDevice);
  ~TBitmap() override;
  const char* ClassName() const override { return "TBitmap"; }
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TBitmap>(); }

  void Assign(TPersistent* source) override;

  void Draw(TCanvas& canvas, const TRect& rect) override;
  bool Empty() const override { return image_->width == 0 || image_->height == 0; }
  int Width() const override { return image_->width; }
  int Height() const override { return image_->height; }
  // Resizing keeps the pixels that stay inside; new pixels are 0.
  void SetWidth(int width) override { SetSize(width, image_->height); }
  void SetHeight(int height) override { SetSize(image_->width, height); }
  void SetSize(int width, int height);

  TPixelFormat PixelFormat() const { return image_->format; }
  // Converts the pixels; colours are kept where the new format can hold
  // them. Down to a paletted format, a colour table that fits is kept,
  // otherwise colours map to the nearest entry of a fixed palette (black and
  // white, the 16 VGA colours, the halftone palette).
  void SetPixelFormat(TPixelFormat format);

  bool BottomUp() const { return image_->bottom_up; }
  size_t RowStride() const { return image_->stride; }
  // Row y counted from the top. Raises EInvalidGraphicOperation outside the
  // bitmap. The non-const form makes the pixels this bitmap's own first.
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  const uint8_t* ConstScanLine(int y) const { return ScanLine(y); }

  // Colour table of a paletted bitmap (empty otherwise).
  const TColorTable& ColorTable() const { return image_->colors; }
  void SetColorTable(TColorTable colors);
  // A palette made from the colour table; null for true-colour bitmaps.
  PaletteHandle Palette() const override;
  // Replaces the colour table of a paletted bitmap (entries beyond its
  // capacity are left out); true-colour bitmaps ignore it.
  void SetPalette(PaletteHandle palette) override;

  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  TCanvas& Canvas();

  TTransparentMode TransparentMode() const { return transparent_mode_; }
  void SetTransparentMode(TTransparentMode mode) { transparent_mode_ = mode; }
  // With tmAuto, the colour of the bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  // A 1-bit mask of this bitmap's size: 1 where the pixel has `color`.
  std::unique_ptr<TBitmap> CreateMask(TColor color) const;

  // Through the bitmap file format (see TBitmapFileFormat).
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette) override;
  void SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, PaletteHandle& palette) override;

  // Takes over the pixels of another image (used by readers and converters).
  void SetImage(std::shared_ptr<TBitmapImage> image);
  const TBitmapImage& Image() const { return *image_; }
  // Whether the pixel block is shared with another bitmap.
  bool SharesPixelsWith(const TBitmap& other) const { return image_ == other.image_; }

 protected:
  void AssignTo(TPersistent* dest) override;

 private:
  TBitmapImage& OwnImage();

  std::shared_ptr<TBitmapImage> image_;
  std::unique_ptr<TCanvas> canvas_;
  TTransparentMode transparent_mode_ = TTransparentMode::tmAuto;
  TColor transparent_color_ = clDefault;
};

// The file format a bitmap loads and saves (".bmp"). The picture layer
// does not know it: the bitmap codec of bmp/ supplies it when it registers at
// start-up (RegisterBmpFormat), before any other thread runs. Until then a
// bitmap's LoadFromStream and SaveToStream raise EInvalidGraphicOperation.
struct TBitmapFileFormat {
  std::shared_ptr<TBitmapImage> (*read)(TStream& stream) = nullptr;
  void (*write)(const TBitmapImage& image, TStream& stream) = nullptr;
};
void SetBitmapFileFormat(const TBitmapFileFormat& format);

}  // namespace mirelo
