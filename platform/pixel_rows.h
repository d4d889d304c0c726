// Row-at-a-time pixel conversion between the bitmap formats: every format
// decodes to and encodes from blue-green-red quads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/bitmap.h"

namespace mirelo {

// Index of pixel x in a packed row of 1, 2, 4 or 8 bits per pixel, most
// significant bits first.
inline unsigned PackedIndex(const uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
    default: return row[x];
  }
}

inline void SetPackedIndex(uint8_t* row, int x, int bits, unsigned value) {
  switch (bits) {
    case 1: {
      const int shift = 7 - (x & 7);
      row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1u << shift)) | ((value & 1u) << shift));
      break;
    }
    case 2: {
      const int shift = 6 - 2 * (x & 3);
      row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3u << shift)) | ((value & 3u) << shift));
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15u << shift)) | ((value & 15u) << shift));
      break;
    }
    default: row[x] = static_cast<uint8_t>(value);
  }
}

// 5- and 6-bit channel values widened to 8 bits by repeating their top bits,
// so that full intensity stays full (31 → 255, 63 → 255).
constexpr uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
constexpr uint8_t Expand6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Finds the nearest colour-table entry, remembering recent answers.
class NearestColorMapper {
 public:
  explicit NearestColorMapper(std::span<const TRGBQuad> table);
  unsigned Map(const TRGBQuad& color);

 private:
  std::span<const TRGBQuad> table_;
  std::array<uint32_t, 4096> keys_{};
  std::array<uint8_t, 4096> values_{};
};

// Decodes `count` pixels from pixel `first` of a row into quads. Indices
// beyond the colour table give black.
void DecodePixels(TPixelFormat format, std::span<const TRGBQuad> colors, const uint8_t* row, int first, int count,
                  TRGBQuad* out);
// Encodes quads into pixels `first` … `first + count - 1` of a row; paletted
// formats take the nearest colour-table entry through `mapper`.
void EncodePixels(TPixelFormat format, const TRGBQuad* in, uint8_t* row, int first, int count,
                  NearestColorMapper* mapper);

// Whole rows of an image.
inline void DecodeRow(const TBitmapImage& image, const uint8_t* row, TRGBQuad* out) {
  DecodePixels(image.format, image.colors, row, 0, image.width, out);
}
inline void EncodeRow(const TBitmapImage& image, const TRGBQuad* in, uint8_t* row, NearestColorMapper* mapper) {
  EncodePixels(image.format, in, row, 0, image.width, mapper);
}

// The colour table a new bitmap of a paletted format starts with: black and
// white, the 16 VGA colours, or the halftone palette.
TColorTable DefaultColorTable(TPixelFormat format);

// A copy of `source` in another pixel format (see TBitmap::SetPixelFormat).
std::shared_ptr<TBitmapImage> ConvertImage(const TBitmapImage& source, TPixelFormat format);

}  // namespace mirelo
