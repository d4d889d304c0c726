/*
 * Converts pixel rows between formats, with quads as the common form in the middle. DecodePixels
 * and EncodePixels do the work for a range of pixels, and NearestColorMapper turns colours into
 * table indices for the paletted formats. TRowConverter joins them for one image and skips the
 * quads when the source's colour table can be kept. TFormatRows and ConvertImage are both built on
 * it, one reusing a single row buffer and the other filling a whole image. Converters reuse their
 * scratch row and colour cache between calls, so one object must not convert rows on two threads
 * at once.
 */
#include "platform/pixel_rows.h"

#include <cstring>
#include <vector>

#include "platform/palette.h"

namespace mirelo {

// A real key has 24 bits, so 0xFFFFFFFF marks an empty slot; with zeros, black would falsely hit
// an unused slot. The table is only viewed: it must outlive the mapper and stay unchanged, or
// cached answers go stale.
NearestColorMapper::NearestColorMapper(std::span<const TRGBQuad> table) : table_(table) { keys_.fill(0xFFFFFFFFu); }

unsigned NearestColorMapper::Map(const TRGBQuad& color) {
  if (table_.empty()) return 0;
  const uint32_t key =
      (static_cast<uint32_t>(color.red) << 16) | (static_cast<uint32_t>(color.green) << 8) | color.blue;
  // The product wraps at 32 bits and its top 12 bits pick one of 4096 slots: key 1 lands in slot
  // 2531. Colours that share a slot overwrite each other, which costs a new search but never a
  // wrong answer, since the full key is compared.
  const uint32_t slot = ((key * 2654435761u) >> 20) & 4095u;
  if (keys_[slot] == key) return values_[slot];
  const auto index = static_cast<unsigned>(NearestColorIndex(table_, color.ToColor()));
  keys_[slot] = key;
  // One byte per answer limits the table to 256 entries.
  values_[slot] = static_cast<uint8_t>(index);
  return index;
}

void UnpackIndices(const uint8_t* row, int bits, int count, uint8_t* out) {
  if (bits == 8) {
    // The guard keeps a negative count from becoming a huge size_t.
    if (count > 0) std::memcpy(out, row, static_cast<size_t>(count));
    return;
  }
  for (int x = 0; x < count; ++x) out[x] = static_cast<uint8_t>(PackedIndex(row, x, bits));
}

void DecodePixels(TPixelFormat format, std::span<const TRGBQuad> colors, const uint8_t* row, int first, int count,
                  TRGBQuad* out) {
  // `first` offsets only the packed row; the quads are filled from out[0].
  const int end = first + count;
  switch (format) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
      const int bits = BitsPerPixel(format);
      for (int x = first; x < end; ++x) {
        const unsigned index = PackedIndex(row, x, bits);
        TRGBQuad color = index < colors.size() ? colors[index] : TRGBQuad{};
        color.reserved = 0;
        *out++ = color;
      }
      break;
    }
    case TPixelFormat::pf15bit:
      for (int x = first; x < end; ++x) {
        // Pixels are stored low byte first with blue in the lowest bits: bytes 00 7C give 0x7C00,
        // which is full red. The top bit is ignored.
        const unsigned v = static_cast<unsigned>(row[2 * x] | (row[2 * x + 1] << 8));
        *out++ = TRGBQuad{Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31), 0};
      }
      break;
    case TPixelFormat::pf16bit:
      for (int x = first; x < end; ++x) {
        const unsigned v = static_cast<unsigned>(row[2 * x] | (row[2 * x + 1] << 8));
        *out++ = TRGBQuad{Expand5(v & 31), Expand6((v >> 5) & 63), Expand5((v >> 11) & 31), 0};
      }
      break;
    case TPixelFormat::pf24bit:
      for (int x = first; x < end; ++x) *out++ = TRGBQuad{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
      break;
    case TPixelFormat::pf32bit:
      // Copies the fourth byte of each pixel as it is, unlike the other formats, which set it to
      // 0. This relies on a quad being laid out as blue, green, red, reserved.
      if (count > 0) std::memcpy(out, row + 4 * static_cast<size_t>(first), static_cast<size_t>(count) * 4);
      break;
    case TPixelFormat::pfDevice:
      for (int x = first; x < end; ++x) *out++ = TRGBQuad{row[4 * x], row[4 * x + 1], row[4 * x + 2], 0};
      break;
  }
}

void EncodePixels(TPixelFormat format, const TRGBQuad* in, uint8_t* row, int first, int count,
                  NearestColorMapper* mapper) {
  const int end = first + count;
  switch (format) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit: {
      const int bits = BitsPerPixel(format);
      // The mapper must not be null for these formats; the others never read it. Writing an index
      // keeps the neighbouring pixels in the same byte, so `first` may fall inside a byte.
      for (int x = first; x < end; ++x) SetPackedIndex(row, x, bits, mapper->Map(*in++));
      break;
    }
    case TPixelFormat::pf15bit:
      for (int x = first; x < end; ++x, ++in) {
        // Low bits are cut off, not rounded: red 200, green 100, blue 50 become 25, 12, 6, giving
        // 0x6586, stored as 86 65. Decoding turns red 25 into 206, which encodes to 25 again.
        const unsigned v = ((in->red >> 3u) << 10) | ((in->green >> 3u) << 5) | (in->blue >> 3u);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      }
      break;
    case TPixelFormat::pf16bit:
      for (int x = first; x < end; ++x, ++in) {
        const unsigned v = ((in->red >> 3u) << 11) | ((in->green >> 2u) << 5) | (in->blue >> 3u);
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      }
      break;
    case TPixelFormat::pf24bit:
      for (int x = first; x < end; ++x, ++in) {
        row[3 * x] = in->blue;
        row[3 * x + 1] = in->green;
        row[3 * x + 2] = in->red;
      }
      break;
    case TPixelFormat::pf32bit:
      if (count > 0) std::memcpy(row + 4 * static_cast<size_t>(first), in, static_cast<size_t>(count) * 4);
      break;
    case TPixelFormat::pfDevice:
      for (int x = first; x < end; ++x, ++in) {
        row[4 * x] = in->blue;
        row[4 * x + 1] = in->green;
        row[4 * x + 2] = in->red;
        row[4 * x + 3] = 0;
      }
      break;
  }
}

TColorTable DefaultColorTable(TPixelFormat format) {
  std::span<const TRGBQuad> table;
  switch (format) {
    case TPixelFormat::pf1bit: table = MonochromeQuads(); break;
    case TPixelFormat::pf4bit: table = VgaQuads(); break;
    case TPixelFormat::pf8bit: table = HalftoneQuads(); break;
    default: return {};
  }
  return {table.begin(), table.end()};
}

TRowConverter::TRowConverter(const TBitmapImage& source, TPixelFormat format)
    : source_(source), format_(format), quads_(static_cast<size_t>(source.width)) {
  if (!IsPaletted(format)) return;
  const size_t capacity = size_t{1} << BitsPerPixel(format);
  // A source table is kept only if it fits: going to 4 bits, 16 colours are kept, while 17 switch
  // the image to the default VGA table.
  keep_indices_ = IsPaletted(source.format) && !source.colors.empty() && source.colors.size() <= capacity;
  colors_ = keep_indices_ ? source.colors : DefaultColorTable(format);
  // The mapper views colors_, so the table must be filled first and not reassigned afterwards.
  mapper_.emplace(colors_);
}

void TRowConverter::ConvertRow(int y, uint8_t* out) noexcept {
  const uint8_t* in = source_.Row(y);
  if (keep_indices_) {
    // Same colour table: indices carry over; indices the new format cannot
    // hold take the nearest entry of their colour.
    const int from_bits = BitsPerPixel(source_.format);
    const int to_bits = BitsPerPixel(format_);
    const unsigned capacity = 1u << to_bits;
    for (int x = 0; x < source_.width; ++x) {
      unsigned index = PackedIndex(in, x, from_bits);
      // Arises only when narrowing, such as index 20 in an 8-bit row going to 4 bits. Storing it
      // directly would keep just the low bits and give index 4.
      if (index >= capacity) index = mapper_->Map(ColorEntry(source_.colors, index));
      SetPackedIndex(out, x, to_bits, index);
    }
    return;
  }
  DecodeRow(source_, in, quads_.data());
  EncodePixels(format_, quads_.data(), out, 0, source_.width, mapper_ ? &*mapper_ : nullptr);
}

TFormatRows::TFormatRows(const TBitmapImage& source, TPixelFormat format) : source_(source) {
  // Without a converter, Row and Colors fall through to the source image, which must outlive this
  // object in either case.
  if (source.format == format) return;
  converter_.emplace(source, format);
  // New bytes are zero, and packed writes leave bits past the last pixel alone, so the padding
  // stays zero in every row.
  row_.resize(RowBytes(source.width, BitsPerPixel(format)));
}

const uint8_t* TFormatRows::Row(int y) noexcept {
  if (!converter_) return source_.Row(y);
  converter_->ConvertRow(y, row_.data());
  return row_.data();
}

std::shared_ptr<TBitmapImage> ConvertImage(const TBitmapImage& source, TPixelFormat format) {
  // Packed writes change only the bits of their own pixel, so zeroing gives the unused bits at a
  // row's end a defined value.
  auto target = TBitmapImage::Create(source.width, source.height, format, /*zeroed=*/true);
  target->bottom_up = source.bottom_up;
  TRowConverter converter(source, format);
  target->colors = converter.Colors();
  for (int y = 0; y < source.height; ++y) converter.ConvertRow(y, target->Row(y));
  return target;
}

}  // namespace mirelo
