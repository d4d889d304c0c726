/*
 * Pixels and colour table sit in an image held through a shared pointer, and the methods either
 * swap that pointer for another image or write into the present one. Assigning, loading, resizing
 * and converting swap it; pixel and colour table writes go through OwnImage, which clones a shared
 * or mapped image first. Changed is called once the new state is in place, so a listener sees the
 * finished picture. Loading and saving pass through a pair of functions that must be registered
 * beforehand with SetBitmapFileFormat.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/file_mapping.h"
#include "platform/pixel_rows.h"

namespace mirelo {

TBitmap::TBitmap() : image_(TBitmapImage::Create(0, 0, TPixelFormat::pfDevice)) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : image_(TBitmapImage::Create(width, height, format)) {
  image_->colors = DefaultColorTable(format);
}

// Defined here because the unique_ptr member needs the complete TCanvas type to delete it, and the
// header only declares that class.
TBitmap::~TBitmap() = default;

// With two bitmaps on one image the count is 2, so the first to write moves to a clone; the other
// is then sole owner and writes in place. A mapped image is cloned even at a count of 1, since its
// rows are read-only. References and row pointers taken before this call may still point into the
// old image.
TBitmapImage& TBitmap::OwnImage() {
  if (image_.use_count() > 1 || image_->pixels.Mapped()) image_ = image_->Clone();
  return *image_;
}

void TBitmap::SetImage(std::shared_ptr<TBitmapImage> image) {
  image_ = std::move(image);
  Changed(this);
}

void TBitmap::Assign(TPersistent* source) {
  if (source == nullptr) {
    // The picture becomes 0 by 0, but the transparency settings stay as they were.
    image_ = TBitmapImage::Create(0, 0, TPixelFormat::pfDevice);
    Changed(this);
    return;
  }
  if (auto* other = dynamic_cast<TBitmap*>(source)) {
    if (other == this) return;
    image_ = other->image_;
    SetTransparent(other->Transparent());
    transparent_mode_ = other->transparent_mode_;
    transparent_color_ = other->transparent_color_;
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(this);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  const TRect source = Rect(0, 0, Width(), Height());
  if (Transparent()) {
    auto mask = CreateMask(TransparentColor());
    canvas.MaskedCopyRect(rect, *this, source, *mask);
  } else {
    canvas.CopyRect(rect, *this, source);
  }
}

void TBitmap::SetSize(int width, int height) {
  if (width == image_->width && height == image_->height) return;
  auto resized = TBitmapImage::Create(width, height, image_->format);
  resized->colors = image_->colors;
  // Rows are copied one by one through Row(), counted from the top, because the strides may differ
  // and the new image is bottom-up even when the old one was top-down. Going from 10 to 5 pixels
  // at 24 bits, the strides are 32 and 16, so 16 bytes of each kept row are copied.
  int keep_rows = std::min(height, image_->height);
  const size_t keep_bytes = std::min(resized->stride, image_->stride);
  // A side of 0 has no rows to copy from or to.
  if (keep_bytes == 0) keep_rows = 0;
  for (int y = 0; y < keep_rows; ++y) std::memcpy(resized->Row(y), image_->Row(y), keep_bytes);
  // Bits of pixels beyond the new width may have been copied with the last
  // byte; they are padding and never read.
  image_ = std::move(resized);
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == image_->format) return;
  image_ = ConvertImage(*image_, format);
  Changed(this);
}

// Fetch the pointer again after this bitmap has been assigned to another: an old pointer would
// write into rows that both now share. Changed is not called here.
uint8_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= image_->height) throw EInvalidGraphicOperation(texts::kScanLineOutOfRange);
  return OwnImage().Row(y);
}

const uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= image_->height) throw EInvalidGraphicOperation(texts::kScanLineOutOfRange);
  return image_->Row(y);
}

void TBitmap::SetColorTable(TColorTable colors) {
  if (!IsPaletted(image_->format)) return;
  // At 4 bits the capacity is 16, so a table of 20 colours loses its last 4; a shorter table is
  // kept at its own length.
  const size_t capacity = size_t{1} << BitsPerPixel(image_->format);
  if (colors.size() > capacity) colors.resize(capacity);
  OwnImage().colors = std::move(colors);
  Changed(this);
}

PaletteHandle TBitmap::Palette() const {
  if (!IsPaletted(image_->format)) return nullptr;
  return CreatePalette(image_->colors);
}

void TBitmap::SetPalette(PaletteHandle palette) {
  if (palette == nullptr) return;
  SetColorTable(palette->entries);
  SetPaletteModified(true);
}

TColor TBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_->width || y >= image_->height) return clNone;
  const uint8_t* row = image_->Row(y);
  const TPixelFormat format = image_->format;
  TRGBQuad quad;
  DecodePixels(format, image_->colors, row, x, 1, &quad);
  return quad.ToColor();
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= image_->width || y >= image_->height) return;
  TBitmapImage& image = OwnImage();
  uint8_t* row = image.Row(y);
  const TRGBQuad quad = TRGBQuad::FromColor(ColorToRGB(color));
  if (IsPaletted(image.format)) {
    // A paletted pixel stores only an index, so the colour written is the closest one in the
    // table, and the table itself does not grow.
    SetPackedIndex(row, x, BitsPerPixel(image.format),
                   static_cast<unsigned>(NearestColorIndex(image.colors, quad.ToColor())));
  } else {
    EncodePixels(image.format, &quad, row, x, 1, nullptr);
  }
  Changed(this);
}

TCanvas& TBitmap::Canvas() {
  // Created on first use and owned by this bitmap, so the captured pointer stays valid as long as
  // the canvas does.
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>(*this);
    canvas_->OnChange = [this](TObject*) { Changed(this); };
  }
  return *canvas_;
}

TColor TBitmap::TransparentColor() const {
  if (transparent_mode_ == TTransparentMode::tmFixed && transparent_color_ != clDefault) return transparent_color_;
  if (Empty()) return clBlack;
  return GetPixel(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor color) {
  transparent_color_ = color;
  // Passing clDefault returns to automatic mode, where the bottom-left pixel decides the colour.
  transparent_mode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  Changed(this);
}

std::unique_ptr<TBitmap> TBitmap::CreateMask(TColor color) const {
  auto mask = std::make_unique<TBitmap>(Width(), Height(), TPixelFormat::pf1bit);
  const TColor key = ColorToRGB(color);
  std::vector<TRGBQuad> quads(static_cast<size_t>(Width()));
  // The mask is new and unshared, so OwnImage hands back its image without cloning, and one
  // reference serves the whole loop.
  TBitmapImage& bits = mask->OwnImage();
  for (int y = 0; y < Height(); ++y) {
    DecodeRow(*image_, image_->Row(y), quads.data());
    uint8_t* out = bits.Row(y);
    for (int x = 0; x < Width(); ++x) SetPackedIndex(out, x, 1, quads[static_cast<size_t>(x)].ToColor() == key ? 1 : 0);
  }
  return mask;
}

namespace {

TBitmapFileFormat& FileFormat() {
  // Built on first use, so a registration made during static initialisation already finds it.
  static TBitmapFileFormat format;
  return format;
}

const TBitmapFileFormat& RegisteredFileFormat() {
  const TBitmapFileFormat& format = FileFormat();
  // Both functions are needed, even when only one direction is used.
  if (format.read == nullptr || format.write == nullptr)
    throw EInvalidGraphicOperation("No bitmap file format is registered");
  return format;
}

}  // namespace

void SetBitmapFileFormat(const TBitmapFileFormat& format) { FileFormat() = format; }

void TBitmap::LoadFromStream(TStream& stream) {
  // If reading throws, the assignment never happens and the old picture stays.
  image_ = RegisteredFileFormat().read(stream);
  Changed(this);
}

void TBitmap::SaveToStream(TStream& stream) { RegisteredFileFormat().write(*image_, stream); }

void TBitmap::LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette) {
  if (format != CF_BITMAP || data.bitmap == nullptr) throw EInvalidGraphic("Unsupported clipboard format");
  Assign(data.bitmap.get());
  // Must follow Assign, which brings in the source's own colour table. The image is shared by
  // then, so a paletted bitmap clones it and the clipboard's bitmap keeps its colours.
  if (palette != nullptr) SetPalette(palette);
}

void TBitmap::SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, PaletteHandle& palette) {
  format = CF_BITMAP;
  data.bytes.clear();
  data.bitmap = std::make_shared<TBitmap>();
  // Only a reference is added; a later write to this bitmap clones first, leaving the clipboard's
  // picture as it was.
  data.bitmap->Assign(this);
  palette = Palette();
}

}  // namespace mirelo
