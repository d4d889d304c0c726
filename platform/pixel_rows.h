// Row-at-a-time pixel conversion between the bitmap formats: every format
// decodes to and encodes from blue-green-red quads. Every change of pixel
// format in the program goes through here: whole images (ConvertImage), and
// rows handed to a codec one at a time (TRowConverter, TFormatRows).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bitmap_image.h"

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

// The indices of the first `count` pixels of a packed row of 1, 2, 4 or 8
// bits per pixel, one byte each.
void UnpackIndices(const uint8_t* row, int bits, int count, uint8_t* out);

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

// Converts the rows of an image to another pixel format one at a time, with
// exactly the pixels ConvertImage gives: down to a paletted format a colour
// table that fits is kept (indices carry over), otherwise colours map to the
// nearest entry of the format's default table. The image must not change
// while it is read.
class TRowConverter {
 public:
  TRowConverter(const TBitmapImage& source, TPixelFormat format);
  TRowConverter(const TRowConverter&) = delete;
  TRowConverter& operator=(const TRowConverter&) = delete;

  TPixelFormat Format() const { return format_; }
  // The colour table of the converted rows (empty unless paletted).
  const TColorTable& Colors() const { return colors_; }
  // Writes image row y (counted from the top) in the new format to `out`,
  // which holds RowBytes(width, bits of the format) bytes.
  void ConvertRow(int y, uint8_t* out) noexcept;

 private:
  const TBitmapImage& source_;
  TPixelFormat format_;
  TColorTable colors_;
  bool keep_indices_ = false;
  std::optional<NearestColorMapper> mapper_;  // over colors_
  std::vector<TRGBQuad> quads_;
};

// The rows of an image in a chosen pixel format, counted from the top: rows
// already in that format are the image's own, others are converted into one
// buffer reused for every row. For codecs that take a picture row by row
// without a whole converted copy.
class TFormatRows {
 public:
  TFormatRows(const TBitmapImage& source, TPixelFormat format);

  // Row y (0 <= y < height); valid until the next call.
  const uint8_t* Row(int y) noexcept;
  // The colour table the rows index (paletted formats only).
  const TColorTable& Colors() const { return converter_ ? converter_->Colors() : source_.colors; }

 private:
  const TBitmapImage& source_;
  std::optional<TRowConverter> converter_;  // none when the rows are already in the format
  std::vector<uint8_t> row_;
};

// A copy of `source` in another pixel format (see TBitmap::SetPixelFormat).
std::shared_ptr<TBitmapImage> ConvertImage(const TBitmapImage& source, TPixelFormat format);

}  // namespace mirelo
