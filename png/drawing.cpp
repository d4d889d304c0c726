// Drawing an image into a canvas by its kind of transparency, and turning it
// into a bitmap (for assignment and the clipboard).
#include <algorithm>
#include <array>
#include <new>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/pixel_rows.h"
#include "png/chunk_ihdr.h"
#include "png/chunks.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

// One channel of the source over the destination with alpha `a`, in
// integers: (s·a + (255 − a)·d + 255) / 256, which gives d for a = 0 and s
// for a = 255.
inline uint8_t Blend(unsigned s, unsigned a, unsigned d) {
  return static_cast<uint8_t>((s * a + (255 - a) * d + 255) >> 8);
}

// The source pixels of a blended drawing: colour and alpha per picture
// pixel, by the picture's layout.
class TBlendSource {
 public:
  TBlendSource(const TChunkIHDR& header, const TChunktRNS* transparency, const TChunkPLTE* palette)
      : header_(header), bits_(header.PictureInfo.bmiHeader.biBitCount) {
    if (bits_ == 24 || header.ColorType == 4) return;
    // Palette images: the alpha of each entry, and its colour where the
    // palette has one. Without a PLTE chunk the picture's own colours serve.
    for (size_t i = 0; i < 256; ++i) {
      alpha_[i] = transparency != nullptr ? transparency->AlphaValues[i] : 255;
      known_[i] = palette == nullptr || static_cast<int32_t>(i) < palette->EntryCount;
      colors_[i] = known_[i] ? TRGBQuad::FromColor(palette != nullptr ? palette->EntryColour(static_cast<int>(i))
                                                                      : ColorEntry(header.PictureColors(), i).ToColor())
                             : TRGBQuad{};
    }
  }

  // Raises EPngError when a pixel of the row at one of the columns has no
  // palette colour.
  void CheckRow(uint32_t y, const std::vector<uint32_t>& columns) const {
    if (bits_ == 24 || header_.ColorType == 4) return;
    const uint8_t* row = header_.PictureRow(y);
    for (uint32_t x : columns)
      if (!known_[PackedIndex(row, static_cast<int>(x), bits_)]) throw EPngError(png_texts::kNoSuchPaletteEntry);
  }

  // Pixel x of image row y as blue, green, red and alpha.
  TRGBQuad At(const uint8_t* row, const uint8_t* alpha, uint32_t x) const {
    if (bits_ == 24) return TRGBQuad{row[3 * x], row[3 * x + 1], row[3 * x + 2], alpha[x]};
    // Grey with alpha: the grey level itself, not its palette colour.
    if (header_.ColorType == 4) return TRGBQuad{row[x], row[x], row[x], alpha[x]};
    const unsigned index = PackedIndex(row, static_cast<int>(x), bits_);
    TRGBQuad color = colors_[index];
    color.reserved = alpha_[index];
    return color;
  }

 private:
  const TChunkIHDR& header_;
  int bits_;
  std::array<TRGBQuad, 256> colors_{};
  std::array<uint8_t, 256> alpha_{};
  std::array<bool, 256> known_{};
};

// The source column (or row) of each destination column: the identity at
// the picture's own size, otherwise trunc(c / (destination / source)).
uint32_t SourceIndex(int c, bool stretching, double factor, uint32_t size) {
  if (!stretching) return static_cast<uint32_t>(c);
  return std::min(static_cast<uint32_t>(c / factor), size - 1);
}

}  // namespace

void TPNGObject::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty() || !HasHeader() || !HeaderChunk().HasPicture()) return;
  const TChunkIHDR& header = HeaderChunk();
  const TBitmap& picture = *header.PictureHandle();
  const TRect whole = Rect(0, 0, static_cast<int>(header.Width), static_cast<int>(header.Height));
  switch (TransparencyKind()) {
    case TTransparencyKind::NoTransparency: canvas.CopyRect(rect, picture, whole); break;
    case TTransparencyKind::ColourKeyed: {
      // Where the picture has the key colour, the destination stays.
      const std::unique_ptr<TBitmap> mask = picture.CreateMask(TransparentColour());
      canvas.MaskedCopyRect(rect, picture, whole, *mask);
      break;
    }
    case TTransparencyKind::AlphaBlended: DrawAlphaBlended(canvas, rect); break;
  }
}

void TPNGObject::DrawAlphaBlended(TCanvas& canvas, TRect rect) const {
  if (rect.right == rect.left || rect.bottom == rect.top) return;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  const TChunkIHDR& header = HeaderChunk();
  const uint32_t width = header.Width;
  const uint32_t height = header.Height;
  const bool stretching = static_cast<int64_t>(rect.Width()) != width || static_cast<int64_t>(rect.Height()) != height;
  const double fx = stretching ? static_cast<double>(rect.Width()) / width : 1.0;
  const double fy = stretching ? static_cast<double>(rect.Height()) / height : 1.0;

  // Only the part of the rectangle on the canvas can change, so the blend
  // reads and writes that part alone, a row at a time.
  TBitmap& target = canvas.Bitmap();
  const int x0 = std::max(rect.left, 0);
  const int x1 = std::min(rect.right, target.Width());
  const int y0 = std::max(rect.top, 0);
  const int y1 = std::min(rect.bottom, target.Height());
  if (x0 >= x1 || y0 >= y1) return;

  std::vector<uint32_t> columns;
  std::vector<TRGBQuad> work;
  try {
    columns.resize(static_cast<size_t>(x1 - x0));
    work.resize(columns.size());
  } catch (const std::bad_alloc&) {
    throw EPNGOutMemory();
  }
  for (int x = x0; x < x1; ++x)
    columns[static_cast<size_t>(x - x0)] = SourceIndex(x - rect.left, stretching, fx, width);

  const TBlendSource source(header, chunks_.FindByClass<TChunktRNS>(), chunks_.FindByClass<TChunkPLTE>());
  // A missing palette colour is found before anything is drawn.
  for (int y = y0; y < y1; ++y) source.CheckRow(SourceIndex(y - rect.top, stretching, fy, height), columns);

  const TPixelFormat format = target.PixelFormat();
  const bool direct = format == TPixelFormat::pf32bit || format == TPixelFormat::pfDevice;
  // The target's pixels become its own before the mapper looks at its
  // colour table, which must stay where it is.
  target.ScanLine(y0);
  NearestColorMapper mapper(target.ColorTable());
  for (int y = y0; y < y1; ++y) {
    const uint32_t sy = SourceIndex(y - rect.top, stretching, fy, height);
    const uint8_t* row = header.PictureRow(sy);
    const uint8_t* alpha =
        header.AlphaPlane() != nullptr ? header.AlphaPlane() + static_cast<size_t>(sy) * width : nullptr;
    uint8_t* out = target.ScanLine(y);
    if (direct) {
      // 32-bit destinations (blue, green, red, unused) are blended in place.
      uint8_t* d = out + 4 * static_cast<size_t>(x0);
      for (size_t i = 0; i < columns.size(); ++i, d += 4) {
        const TRGBQuad s = source.At(row, alpha, columns[i]);
        d[0] = Blend(s.blue, s.reserved, d[0]);
        d[1] = Blend(s.green, s.reserved, d[1]);
        d[2] = Blend(s.red, s.reserved, d[2]);
      }
      continue;
    }
    DecodePixels(format, target.ColorTable(), out, x0, x1 - x0, work.data());
    for (size_t i = 0; i < columns.size(); ++i) {
      const TRGBQuad s = source.At(row, alpha, columns[i]);
      TRGBQuad& d = work[i];
      d.blue = Blend(s.blue, s.reserved, d.blue);
      d.green = Blend(s.green, s.reserved, d.green);
      d.red = Blend(s.red, s.reserved, d.red);
    }
    EncodePixels(format, work.data(), out, x0, x1 - x0, &mapper);
  }
  canvas.Changed();
}

void TPNGObject::ConvertToBitmap(TBitmap& bitmap) {
  const TChunkIHDR& header = HeaderChunk();
  const TTransparencyKind kind = TransparencyKind();
  TPixelFormat format = TPixelFormat::pf24bit;
  if (kind != TTransparencyKind::AlphaBlended) {
    switch (header.BitDepth) {
      case 1: format = TPixelFormat::pf1bit; break;
      case 2:
      case 4: format = TPixelFormat::pf4bit; break;
      case 8:
      case 16:
        if (header.ColorType == 0 || header.ColorType == 2) {
          format = TPixelFormat::pf24bit;
        } else if (header.ColorType == 3) {
          format = TPixelFormat::pf8bit;
        } else {
          throw Exception("");
        }
        break;
      default: throw Exception("");
    }
  }
  TBitmap* picture = header.PictureHandle();
  if (picture != nullptr && kind != TTransparencyKind::AlphaBlended && picture->PixelFormat() == format) {
    // Same pixels, same colours: the bitmap shares the picture's rows until
    // either writes (drawing them would give exactly these).
    bitmap.Assign(picture);
  } else {
    TBitmap result(Width(), Height(), format);
    if (IsPaletted(format) && picture != nullptr) {
      // The picture's own colours (palette or grey ramp), so that drawing
      // finds every colour exactly.
      std::vector<TRGBQuad> colors = picture->ColorTable();
      colors.resize(size_t{1} << BitsPerPixel(format));
      result.SetColorTable(std::move(colors));
    }
    if (kind == TTransparencyKind::ColourKeyed) {
      // The keyed pixels keep the key colour, so that the bitmap's own
      // transparency hides them again.
      result.Canvas().Brush.color = TransparentColour();
      result.Canvas().FillRect(Rect(0, 0, Width(), Height()));
    }
    Draw(result.Canvas(), Rect(0, 0, Width(), Height()));
    bitmap.Assign(&result);
  }
  if (kind == TTransparencyKind::ColourKeyed) {
    bitmap.SetTransparentColor(TransparentColour());
    bitmap.SetTransparent(true);
  } else {
    bitmap.SetTransparent(false);
  }
}

void TPNGObject::SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, PaletteHandle& palette) {
  TBitmap bitmap;
  if (HasHeader()) ConvertToBitmap(bitmap);
  bitmap.SaveToClipboardFormat(format, data, palette);
}

}  // namespace mirelo
