// Reading and writing single pixels of the picture, and resizing it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pixel_rows.h"
#include "png/chunk_ihdr.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

bool Inside(const TChunkIHDR& header, int x, int y) {
  return header.HasPicture() && x >= 0 && y >= 0 && static_cast<uint32_t>(x) < header.Width &&
         static_cast<uint32_t>(y) < header.Height;
}

}  // namespace

TColor TPNGObject::GetPixel(int x, int y) const {
  if (!HasHeader() || !Inside(HeaderChunk(), x, y)) return 0;
  return HeaderChunk().PictureHandle()->GetPixel(x, y);
}

void TPNGObject::SetPixel(int x, int y, TColor color) {
  if (!HasHeader() || !Inside(HeaderChunk(), x, y)) return;
  TChunkIHDR& header = HeaderChunk();
  TBitmap& picture = *header.PictureHandle();
  const TColor rgb = ColorToRGB(color);
  if (header.ColorType == 4) {
    // Grey with alpha: the picture byte is the grey level itself.
    picture.ScanLine(y)[x] = GetRValue(rgb);
  } else if (header.UsesPalette()) {
    // The picture's colours: never more than its pixels can index.
    const int bits = header.PictureInfo.bmiHeader.biBitCount;
    const TColorTable& table = header.PictureColors();
    const int index = table.empty() ? 0 : NearestColorIndex(table, rgb);
    SetPackedIndex(picture.ScanLine(y), x, bits, static_cast<unsigned>(index));
  } else {
    picture.SetPixel(x, y, rgb);
  }
  Changed(this);
}

void TPNGObject::SetWidth(int width) {
  if (width < 1) throw EPNGInvalidNewSize();
  HeaderChunk().ResizePicture(static_cast<uint32_t>(width), HeaderChunk().Height);
  Changed(this);
}

void TPNGObject::SetHeight(int height) {
  if (height < 1) throw EPNGInvalidNewSize();
  HeaderChunk().ResizePicture(HeaderChunk().Width, static_cast<uint32_t>(height));
  Changed(this);
}

void TChunkIHDR::ResizePicture(uint32_t width, uint32_t height) {
  // The old buffer stays whole until the new one exists.
  std::unique_ptr<TBitmap> old_picture = std::move(picture_);
  PixelBlock old_alpha = std::move(alpha_plane_);
  PixelBlock old_low = std::move(low_byte_plane_);
  const TPictureInfo old_info = PictureInfo;
  const uint32_t old_width = Width;
  const uint32_t old_height = Height;
  const size_t old_stride = row_stride_;
  const bool old_uses_palette = uses_palette_;
  Width = width;
  Height = height;
  try {
    BuildPicture();
  } catch (...) {
    Width = old_width;
    Height = old_height;
    PictureInfo = old_info;
    picture_ = std::move(old_picture);
    alpha_plane_ = std::move(old_alpha);
    low_byte_plane_ = std::move(old_low);
    uses_palette_ = old_uses_palette;
    row_stride_ = old_stride;
    throw;
  }
  if (old_picture == nullptr) return;

  const int bits = PictureInfo.bmiHeader.biBitCount;
  const uint32_t keep_width = std::min(old_width, width);
  const uint32_t keep_height = std::min(old_height, height);
  // Whole bytes first; the pixels of a last, partly kept byte one by one,
  // so that bits beyond the old width never become pixels.
  const size_t whole_bytes = static_cast<size_t>(keep_width) * bits / 8;
  const uint32_t first_loose = static_cast<uint32_t>(whole_bytes * 8 / bits);
  for (uint32_t y = 0; y < keep_height; ++y) {
    const uint8_t* from = old_picture->Image().Row(static_cast<int>(y));
    uint8_t* to = picture_->ScanLine(static_cast<int>(y));
    std::memcpy(to, from, whole_bytes);
    for (uint32_t x = first_loose; x < keep_width; ++x)
      SetPackedIndex(to, static_cast<int>(x), bits, PackedIndex(from, static_cast<int>(x), bits));
    if (old_low && low_byte_plane_) {
      // 16-bit samples sit in whole bytes, laid out like the rows.
      std::memcpy(low_byte_plane_.get() + static_cast<size_t>(height - 1 - y) * row_stride_,
                  old_low.get() + static_cast<size_t>(old_height - 1 - y) * old_stride, whole_bytes);
    }
  }
  if (alpha_plane_) {
    // New pixels are opaque.
    std::memset(alpha_plane_.get(), 255, static_cast<size_t>(width) * height);
    if (old_alpha)
      for (uint32_t y = 0; y < keep_height; ++y)
        std::memcpy(alpha_plane_.get() + static_cast<size_t>(y) * width,
                    old_alpha.get() + static_cast<size_t>(y) * old_width, keep_width);
  }
  SetPictureColors(old_picture->ColorTable());
}

}  // namespace mirelo
