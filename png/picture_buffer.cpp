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

// Expects a nonzero result of PictureBitsFor, that is 1, 4, 8 or 24; the default branch stands for
// 24.
TPixelFormat FormatForBits(int bits) {
  switch (bits) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    default: return TPixelFormat::pf24bit;
  }
}

}  // namespace

// Builds n evenly spaced greys, each passed through `levels`. n must be at least 2, because the
// spacing divides by n - 1. With n = 4 and an identity table the ramp is 0, 85, 170, 255; for i =
// 1 that is (255 + 1) / 3 = 85.
TColorTable GreyRamp(int n, const std::array<uint8_t, 256>& levels) {
  TColorTable ramp(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int level = (i * 255 + (n - 1) / 2) / (n - 1);  // rounded to nearest
    const uint8_t v = levels[static_cast<size_t>(level)];
    ramp[static_cast<size_t>(i)] = TRGBQuad::FromRGB(v, v, v);
  }
  return ramp;
}

// Bits per pixel in the picture buffer, which can differ from the depth in the file: 2-bit samples
// are widened to 4 bits, and 16-bit ones keep 8 bits here while AllocatePicture adds a plane for
// their low bytes. 0 means there is no layout, which BuildPicture turns into EPngInvalidIHDR.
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

// Drops the old picture before anything is checked, so a failure leaves none behind. ResizePicture
// therefore moves the old buffers out first and puts them back when this throws.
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
  // The bitmap header and TBitmap take signed sizes, so a larger side would turn negative in the
  // casts below.
  if (Width > kMaxSide || Height > kMaxSide) throw EOutOfMemory(texts::kOutOfMemory);
  const int width = static_cast<int>(Width);
  const int height = static_cast<int>(Height);

  // Has to be set before SetPictureColors runs, which does nothing while this is false.
  uses_palette_ = bits <= 8;
  TBitmapInfoHeader& info = PictureInfo.bmiHeader;
  info.biSize = 40;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<uint16_t>(bits);
  row_stride_ = RowBytes(width, bits);

  // Widened before multiplying: 65536 x 65536 pixels would already wrap to 0 in 32 bits.
  const uint64_t pixels = static_cast<uint64_t>(Width) * Height;
  const uint64_t picture_bytes = static_cast<uint64_t>(row_stride_) * Height;
  // The rows are the largest part: when they cannot be had, no plane is
  // asked for either.
  if (picture_bytes > kMaxBitmapBytes) throw EOutOfMemory(texts::kOutOfMemory);
  picture_ = std::make_unique<TBitmap>(width, height, FormatForBits(bits));
  if (ColorType == 4 || ColorType == 6) alpha_plane_ = AllocatePixelBlock(pixels, true);
  // Same size and stride as the picture, so a low byte sits at the same offset as its high byte.
  if (BitDepth == 16) low_byte_plane_ = AllocatePixelBlock(picture_bytes, true);

  if (uses_palette_) {
    TColorTable colors;
    if (ColorType == 0 || ColorType == 4) {
      const int levels = BitDepth == 16 ? 256 : BitDepth == 2 ? 4 : 1 << BitDepth;
      colors = GreyRamp(levels, OwnerImage().DecodeLevels);
    } else {
      // Colour type 3 starts with halftone colours, which hold until InstallPalette replaces them.
      const auto halftone = HalftoneQuads();
      colors.assign(halftone.begin(), halftone.end());
    }
    // The table gets one entry for each value a pixel can hold: the 4 shades of 2-bit grey grow to
    // 16 entries.
    colors.resize(size_t{1} << bits);
    SetPictureColors(std::move(colors));
  }
}

void TChunkIHDR::ReleasePicture() {
  picture_.reset();
  alpha_plane_.reset();
  low_byte_plane_.reset();
  uses_palette_ = false;
  row_stride_ = 0;
}

void TChunkIHDR::InstallPalette(const PaletteHandle& palette, bool copy_colors) {
  if (!uses_palette_ || !copy_colors || palette == nullptr || palette->entries.empty()) return;
  SetPictureColors(palette->entries);
}

const TColorTable& TChunkIHDR::PictureColors() const {
  static const TColorTable kNone;
  return picture_ && uses_palette_ ? picture_->ColorTable() : kNone;
}

PaletteHandle TChunkIHDR::PicturePalette() const {
  return picture_ && uses_palette_ ? CreatePalette(picture_->ColorTable()) : nullptr;
}

void TChunkIHDR::SetPictureColors(TColorTable colors) {
  if (!picture_ || !uses_palette_) return;
  // Only cuts, never pads: a 4-bit picture keeps at most 16 colours.
  colors.resize(std::min(colors.size(), size_t{1} << PictureInfo.bmiHeader.biBitCount));
  for (TRGBQuad& color : colors) color.reserved = 0;
  // Setting the table makes the pixels the picture's own; skip it when
  // nothing changes, so that shared rows stay shared.
  if (colors != picture_->ColorTable()) picture_->SetColorTable(std::move(colors));
}

bool TChunkIHDR::SharePixelsOf(TBitmap& bitmap) {
  // PictureBits relies on the bottom row coming first in memory, so a top-down bitmap is refused
  // even when format and size match.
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
