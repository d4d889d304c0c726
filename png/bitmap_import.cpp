// Turning a bitmap into a PNG image ready for saving.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/pixel_rows.h"
#include "png/chunk_ihdr.h"
#include "png/chunks.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

// Fills the picture's rows from the bitmap: paletted rows as they are,
// every other format as 24-bit blue, green, red. A 24-bit or paletted bitmap
// already stored bottom-up is shared instead of copied.
void CopyPixels(TBitmap& bitmap, TChunkIHDR& header) {
  if (header.SharePixelsOf(bitmap)) return;
  const TBitmapImage& source = bitmap.Image();
  TBitmap& picture = *header.PictureHandle();
  const size_t stride = header.RowStride();
  if (IsPaletted(source.format) || source.format == TPixelFormat::pf24bit) {
    // Same format, other row order.
    for (int y = 0; y < source.height; ++y) std::memcpy(picture.ScanLine(y), source.Row(y), stride);
    return;
  }
  TRowConverter converter(source, TPixelFormat::pf24bit);
  for (int y = 0; y < source.height; ++y) converter.ConvertRow(y, picture.ScanLine(y));
}

// The colours of a paletted picture: the bitmap's colour table, black where
// the table is shorter than the depth allows.
void CopyColorTable(const TBitmap& bitmap, TChunkIHDR& header) {
  TColorTable colors = bitmap.ColorTable();
  colors.resize(size_t{1} << header.PictureInfo.bmiHeader.biBitCount);
  header.SetPictureColors(std::move(colors));
}

}  // namespace

void TPNGObject::ImportBitmapHandle(TBitmap& bitmap, bool transparent, TColor transparent_color) {
  // PNG, IHDR: zero is not a valid width or height.
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) throw EPngError(png_texts::kEmptyImage);
  const int bits = BitsPerPixel(bitmap.PixelFormat());
  ClearChunks();

  auto header = std::make_unique<TChunkIHDR>(*this);
  header->Width = static_cast<uint32_t>(bitmap.Width());
  header->Height = static_cast<uint32_t>(bitmap.Height());
  const bool paletted = bits < 16;
  header->BitDepth = static_cast<uint8_t>(paletted ? bits : 8);
  header->ColorType = paletted ? 3 : 2;
  header->BuildPicture();
  CopyPixels(bitmap, *header);

  std::unique_ptr<TChunkPLTE> palette;
  if (paletted) {
    CopyColorTable(bitmap, *header);
    palette = std::make_unique<TChunkPLTE>(*this);
    palette->EntryCount = 1 << bits;
  }

  std::unique_ptr<TChunktRNS> transparency;
  if (transparent) {
    transparency = std::make_unique<TChunktRNS>(*this);
    if (!transparency->SetTransparentColor(*header, transparent_color)) transparency.reset();
  }

  chunks_.Add(std::move(header));
  if (palette) chunks_.Add(std::move(palette));
  if (transparency) chunks_.Add(std::move(transparency));
  chunks_.Add(std::make_unique<TChunkIDAT>(*this));
  chunks_.Add(std::make_unique<TChunkIEND>(*this));
}

}  // namespace mirelo
