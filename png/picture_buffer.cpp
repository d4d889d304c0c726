// The picture buffer of the header chunk: building it from the header
// fields, releasing it, and installing palettes.
#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "png/chunk_ihdr.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

TPixelFormat FormatForBits(int bits) {
  switch (bits) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    default: return TPixelFormat::pf24bit;
  }
}

}  // namespace

std::vector<TPaletteEntry> GreyRamp(int n, const std::array<uint8_t, 256>& levels) {
  std::vector<TPaletteEntry> ramp(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int level = (i * 255 + (n - 1) / 2) / (n - 1);  // rounded to nearest
    const uint8_t v = levels[static_cast<size_t>(level)];
    ramp[static_cast<size_t>(i)] = TPaletteEntry{v, v, v, 0};
  }
  return ramp;
}

int PictureBitsFor(uint8_t color_type, uint8_t bit_depth) {
  switch (color_type) {
    case 2:
    case 6: return 24;
    case 0:
    case 3:
    case 4:
      switch (bit_depth) {
        case 1: return 1;
        case 2:
        case 4: return 4;
        case 8:
        case 16: return 8;
        default: return 0;
      }
    default: return 0;
  }
}

void TChunkIHDR::BuildPicture() {
  PictureInfo = TPictureInfo{};
  ReleasePicture();
  const int bits = PictureBitsFor(ColorType, BitDepth);
  if (bits == 0) throw EPngInvalidIHDR();
  try {
    AllocatePicture(bits);
  } catch (const EOutOfMemory&) {
    ReleasePicture();
    throw EPNGOutMemory();
  } catch (const std::bad_alloc&) {
    ReleasePicture();
    throw EPNGOutMemory();
  }
}

void TChunkIHDR::AllocatePicture(int bits) {
  constexpr uint32_t kMaxSide = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  if (Width > kMaxSide || Height > kMaxSide) throw EOutOfMemory(texts::kOutOfMemory);
  const int width = static_cast<int>(Width);
  const int height = static_cast<int>(Height);

  uses_palette_ = bits <= 8;
  TBitmapInfoHeader& info = PictureInfo.bmiHeader;
  info.biSize = 40;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<uint16_t>(bits);
  row_stride_ = RowBytes(width, bits);

  const uint64_t pixels = static_cast<uint64_t>(Width) * Height;
  const uint64_t picture_bytes = static_cast<uint64_t>(row_stride_) * Height;
  // The rows are the largest part: when they cannot be had, no plane is
  // asked for either.
  if (picture_bytes > kMaxBitmapBytes) throw EOutOfMemory(texts::kOutOfMemory);
  picture_ = std::make_unique<TBitmap>(width, height, FormatForBits(bits));
  if (ColorType == 4 || ColorType == 6) alpha_plane_ = AllocatePixelBlock(pixels, true);
  if (BitDepth == 16) low_byte_plane_ = AllocatePixelBlock(picture_bytes, true);

  if (uses_palette_) {
    std::vector<TPaletteEntry> entries;
    if (ColorType == 0 || ColorType == 4) {
      const int levels = BitDepth == 16 ? 256 : BitDepth == 2 ? 4 : 1 << BitDepth;
      entries = GreyRamp(levels, OwnerImage().DecodeLevels);
    } else {
      entries = HalftonePalette()->entries;
    }
    entries.resize(size_t{1} << bits);
    InstallPalette(CreatePalette(std::move(entries)), true);
  }
}

void TChunkIHDR::ReleasePicture() {
  picture_.reset();
  picture_palette_.reset();
  alpha_plane_.reset();
  low_byte_plane_.reset();
  uses_palette_ = false;
  row_stride_ = 0;
}

void TChunkIHDR::InstallPalette(const PaletteHandle& palette, bool copy_colors) {
  if (!uses_palette_) return;
  if (copy_colors && palette) {
    const size_t n = std::min<size_t>(palette->Count(), 256);
    for (size_t i = 0; i < n; ++i) {
      const TPaletteEntry& e = palette->entries[i];
      PictureInfo.bmiColors[i] = TRGBQuad{e.blue, e.green, e.red, 0};
    }
    PictureInfo.bmiHeader.biClrUsed = static_cast<uint32_t>(n);
  }
  // The image keeps its own copy; callers may go on changing theirs.
  picture_palette_ = palette ? std::make_shared<TPalette>(*palette) : nullptr;
  SyncPictureColors();
}

void TChunkIHDR::SyncPictureColors() {
  if (!picture_ || !uses_palette_) return;
  const size_t capacity = size_t{1} << PictureInfo.bmiHeader.biBitCount;
  const uint32_t used = PictureInfo.bmiHeader.biClrUsed;
  const size_t n = used == 0 ? capacity : std::min<size_t>(used, capacity);
  std::vector<TRGBQuad> colors(PictureInfo.bmiColors.begin(), PictureInfo.bmiColors.begin() + static_cast<ptrdiff_t>(n));
  // Setting the table makes the pixels the picture's own; skip it when
  // nothing changes, so that shared rows stay shared.
  if (colors != picture_->ColorTable()) picture_->SetColorTable(std::move(colors));
}

bool TChunkIHDR::SharePixelsOf(TBitmap& bitmap) {
  if (!picture_ || bitmap.PixelFormat() != picture_->PixelFormat() || bitmap.Width() != picture_->Width() ||
      bitmap.Height() != picture_->Height() || !bitmap.BottomUp())
    return false;
  picture_->Assign(&bitmap);
  return true;
}

const uint8_t* TChunkIHDR::PictureBits() const { return picture_ ? picture_->Image().pixels.get() : nullptr; }

uint8_t* TChunkIHDR::PictureBits() {
  if (!picture_ || picture_->Height() == 0) return nullptr;
  // Rows run bottom-up, so the bottom row is the first in memory.
  return picture_->ScanLine(picture_->Height() - 1);
}

}  // namespace mirelo
