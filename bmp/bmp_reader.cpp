// Reader for Windows bitmap files.
//
// Layout (all numbers little-endian): a 14-byte file header ("BM", file size,
// two reserved words, offset of the pixel data), an information header whose
// first field is its own size (12 for the OS/2 1.x core header, 16…64 for
// OS/2 2.x, 40/52/56 for Windows 3.x and its bit-field extensions, 108 and
// 124 for the V4 and V5 headers), optional bit-field masks, a colour table,
// and the rows of pixels, each padded to 4 bytes, bottom row first unless the
// height is negative.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "bmp/bmp_format.h"
#include "platform/byte_order.h"
#include "platform/byte_reader.h"
#include "platform/exceptions.h"
#include "platform/file_mapping.h"
#include "platform/pixel_rows.h"
#include "platform/stream_reader.h"

namespace mirelo {

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(texts::kInvalidBitmap); }

// Widths and heights beyond this are refused outright: no real bitmap comes
// near it, and a row buffer of such a width would be gigabytes even when the
// image has no rows at all.
constexpr int64_t kMaxDimension = int64_t{1} << 20;

enum Compression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6,
};

struct BmpHeader {
  uint32_t pixel_offset = 0;
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top-down
  uint16_t bit_count = 0;
  uint32_t compression = kRgb;
  uint32_t colors_used = 0;
  bool core = false;                // OS/2 1.x: 3-byte colour table entries
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  bool has_masks = false;
};

// One colour channel described by a bit-field mask.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = uint64_t{m} >> shift;
  }
  uint8_t Scale(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint64_t v = (uint64_t{pixel} & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
  bool Contiguous() const { return mask == 0 || ((max + 1) & max) == 0; }
};

BmpHeader ReadHeaders(StreamByteReader& stream, int64_t file_size) {
  std::array<uint8_t, 14 + 124> head{};
  if (file_size < 14 + 4) Invalid();
  stream.ReadExact(head.data(), 18);
  ByteReader file_header(std::span<const uint8_t>(head.data(), 18), &Invalid);
  if (file_header.U8() != 'B' || file_header.U8() != 'M') Invalid();
  file_header.Skip(4 + 4);  // file size and reserved words: often wrong, never needed
  BmpHeader h;
  h.pixel_offset = file_header.U32le();
  h.header_size = file_header.U32le();

  constexpr std::array<uint32_t, 8> kKnownSizes = {12, 16, 40, 52, 56, 64, 108, 124};
  if (std::find(kKnownSizes.begin(), kKnownSizes.end(), h.header_size) == kKnownSizes.end()) Invalid();
  if (file_size < 14 + static_cast<int64_t>(h.header_size)) Invalid();
  stream.ReadExact(head.data() + 18, h.header_size - 4);
  ByteReader info(std::span<const uint8_t>(head.data() + 18, h.header_size - 4), &Invalid);

  if (h.header_size == 12) {
    h.core = true;
    h.width = info.U16le();
    h.height = info.U16le();
  } else {
    h.width = static_cast<int32_t>(info.U32le());
    h.height = static_cast<int32_t>(info.U32le());
  }
  if (info.U16le() != 1) Invalid();  // planes
  h.bit_count = info.U16le();
  if (h.header_size >= 20) h.compression = info.U32le();
  if (h.header_size >= 36) {
    info.Skip(12);  // image size and resolutions: the image size is recomputed, the resolutions are unused
    h.colors_used = info.U32le();
  }
  if (h.header_size == 16 || h.header_size == 64) {
    // OS/2 2.x gives compression 3 and 4 other meanings (Huffman 1D, RLE24).
    if (h.compression != kRgb && h.compression != kRle8 && h.compression != kRle4) Invalid();
  }
  if (h.header_size >= 52 && h.header_size != 64) {
    info.Skip(4);  // colours important
    for (int i = 0; i < 3; ++i) h.masks[static_cast<size_t>(i)] = info.U32le();
    if (h.header_size >= 56) h.masks[3] = info.U32le();
    h.has_masks = true;
  }
  if (h.width < 0 || h.width > kMaxDimension || h.height < -kMaxDimension || h.height > kMaxDimension) Invalid();
  return h;
}

void CheckMasks(const BmpHeader& h) {
  uint32_t seen = 0;
  const uint32_t limit = h.bit_count == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (uint32_t mask : h.masks) {
    if (!Channel(mask).Contiguous() || (mask & seen) != 0 || (mask & ~limit) != 0) Invalid();
    seen |= mask;
  }
  if ((h.masks[0] | h.masks[1] | h.masks[2]) == 0) Invalid();
}

// Pixel format the file's pixels are kept in.
TPixelFormat FormatFor(const BmpHeader& h) {
  switch (h.bit_count) {
    case 1: return TPixelFormat::pf1bit;
    case 2:  // Windows CE; widened to 4 bits with the same colour table
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    case 16:
      if (h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F) return TPixelFormat::pf15bit;
      if (h.masks[0] == 0xF800 && h.masks[1] == 0x07E0 && h.masks[2] == 0x001F) return TPixelFormat::pf16bit;
      return TPixelFormat::pf24bit;
    case 24: return TPixelFormat::pf24bit;
    default: return TPixelFormat::pf32bit;
  }
}

bool StoredAsIs(const BmpHeader& h) {
  switch (h.bit_count) {
    case 1:
    case 4:
    case 8:
    case 24: return true;
    case 16: return FormatFor(h) != TPixelFormat::pf24bit;
    case 32:
      return h.masks[0] == 0x00FF0000 && h.masks[1] == 0x0000FF00 && h.masks[2] == 0x000000FF &&
             (h.masks[3] == 0 || h.masks[3] == 0xFF000000);
    default: return false;
  }
}

void DecodeRle(std::span<const uint8_t> data, bool four_bits, TBitmapImage& image) {
  ByteReader in(data, &Invalid);
  const int width = image.width;
  const int height = image.height;
  const int bits = four_bits ? 4 : 8;
  int x = 0;
  int y = 0;  // counted from the bottom row, as the file stores them
  auto put = [&](unsigned index) {
    if (x >= width || y >= height) Invalid();
    SetPackedIndex(image.Row(height - 1 - y), x, bits, index);
    ++x;
  };
  for (;;) {
    const uint8_t count = in.U8();
    const uint8_t value = in.U8();
    if (count > 0) {  // encoded run
      for (int i = 0; i < count; ++i) put(four_bits ? ((i & 1) ? (value & 15u) : (value >> 4)) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return;
      case 2: {  // delta: move right and up, leaving the pixels between at index 0
        const int dx = in.U8();
        const int dy = in.U8();
        x += dx;
        y += dy;
        if (x > width || y > height) Invalid();
        break;
      }
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        const size_t bytes = four_bits ? (value + 1u) / 2 : value;
        const auto run = in.Take(bytes);
        for (int i = 0; i < value; ++i) {
          const uint8_t b = run[four_bits ? static_cast<size_t>(i / 2) : static_cast<size_t>(i)];
          put(four_bits ? ((i & 1) ? (b & 15u) : (b >> 4)) : b);
        }
        if (bytes & 1) in.Skip(1);
      }
    }
  }
}

void ConvertBitFieldRows(const BmpHeader& h, std::span<const uint8_t> data, size_t source_stride, TBitmapImage& image) {
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
  const int bytes_per_pixel = h.bit_count / 8;
  std::vector<TRGBQuad> quads(static_cast<size_t>(image.width));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = data.data() + static_cast<size_t>(y) * source_stride;
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * bytes_per_pixel;
      const uint32_t pixel = bytes_per_pixel == 2 ? LoadU16le(p) : LoadU32le(p);
      quads[static_cast<size_t>(x)] =
          TRGBQuad{blue.Scale(pixel), green.Scale(pixel), red.Scale(pixel), alpha.Scale(pixel)};
    }
    // `data` holds the rows in file order; the image keeps the same order.
    const int image_row = image.bottom_up ? image.height - 1 - y : y;
    EncodeRow(image, quads.data(), image.Row(image_row), nullptr);
  }
}

void WidenTwoBitRows(std::span<const uint8_t> data, size_t source_stride, TBitmapImage& image) {
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = data.data() + static_cast<size_t>(y) * source_stride;
    const int image_row = image.bottom_up ? image.height - 1 - y : y;
    uint8_t* out = image.Row(image_row);
    for (int x = 0; x < image.width; ++x) SetPackedIndex(out, x, 4, PackedIndex(row, x, 2));
  }
}

std::shared_ptr<TBitmapImage> ReadImage(StreamByteReader& stream, uint64_t map_from) {
  const int64_t start = stream.Position();
  const int64_t file_size = stream.Size() - start;
  BmpHeader h = ReadHeaders(stream, file_size);
  int64_t position = 14 + h.header_size;

  // Bit-field masks after a 40-byte header.
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    if (h.bit_count != 16 && h.bit_count != 32) Invalid();
    if (!h.has_masks) {
      const int count = h.compression == kAlphaBitFields ? 4 : 3;
      if (position + 4 * count > file_size) Invalid();
      for (int i = 0; i < count; ++i) h.masks[static_cast<size_t>(i)] = stream.U32le();
      position += 4 * count;
    }
    CheckMasks(h);
  } else if (h.compression == kRgb) {
    if (h.bit_count == 16) h.masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (h.bit_count == 32) h.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  } else if (h.compression == kRle8) {
    if (h.bit_count != 8 || h.height < 0) Invalid();
  } else if (h.compression == kRle4) {
    if (h.bit_count != 4 || h.height < 0) Invalid();
  } else {
    Invalid();  // embedded JPEG or PNG, Huffman, RLE24: not bitmaps we draw
  }
  switch (h.bit_count) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: Invalid();
  }

  const int width = h.width;
  const int height = h.height < 0 ? -h.height : h.height;
  const TPixelFormat format = FormatFor(h);

  // Colour table: as many entries as the header says (all 2^bits when it
  // says 0), fewer when the pixel data begins sooner, as in OS/2 files with
  // short tables; entries beyond what the format can index are skipped.
  std::vector<TRGBQuad> colors;
  if (h.bit_count <= 8) {
    const int64_t entry_size = h.core ? 3 : 4;
    int64_t entries = h.colors_used != 0 ? h.colors_used : (int64_t{1} << h.bit_count);
    if (h.pixel_offset > position) entries = std::min<int64_t>(entries, (h.pixel_offset - position) / entry_size);
    if (entries <= 0 || position + entries * entry_size > file_size) Invalid();
    const int64_t kept = std::min<int64_t>(entries, int64_t{1} << h.bit_count);
    std::vector<uint8_t> raw(static_cast<size_t>(kept * entry_size));
    stream.ReadExact(raw.data(), raw.size());
    for (int64_t i = 0; i < kept; ++i) {
      const uint8_t* e = raw.data() + i * entry_size;
      colors.push_back(TRGBQuad{e[0], e[1], e[2], 0});
    }
    position += entries * entry_size;
  }
  // The pixel data start where the file header says, unless that points
  // into the headers.
  if (h.pixel_offset >= 14 + h.header_size) position = h.pixel_offset;
  if (position > file_size) Invalid();
  stream.SetPosition(start + position);
  const int64_t available = file_size - position;

  const bool compressed = h.compression == kRle8 || h.compression == kRle4;
  const uint64_t stored_stride = RowBytes(width, h.bit_count);
  const uint64_t stored_bytes = stored_stride * static_cast<uint64_t>(height);
  if (!compressed && stored_bytes > static_cast<uint64_t>(available)) Invalid();
  if (compressed && available < 2) Invalid();
  if (RowBytes(width, BitsPerPixel(format)) * static_cast<uint64_t>(height) > kMaxBitmapBytes) Invalid();

  const bool direct = !compressed && StoredAsIs(h);
  if (direct && stored_bytes >= map_from) {
    // Rows stored exactly as the image keeps them: used where they lie in
    // the file when it can be mapped. The mapping must be of the file the
    // headers came from: the same size, the rows inside it.
    const std::shared_ptr<const TFileMapping> mapping = stream.Stream().Mapping();
    const uint64_t rows_at = static_cast<uint64_t>(start + position);
    if (mapping != nullptr && mapping->Bytes().size() == static_cast<uint64_t>(start + file_size) &&
        rows_at + stored_bytes <= mapping->Bytes().size()) {
      auto image = std::make_shared<TBitmapImage>();
      image->width = width;
      image->height = height;
      image->format = format;
      image->stride = static_cast<size_t>(stored_stride);
      image->bottom_up = h.height >= 0;
      image->colors = std::move(colors);
      image->pixels = TPixelStore(mapping, mapping->Bytes().data() + rows_at);
      stream.SetPosition(static_cast<int64_t>(rows_at + stored_bytes));
      return image;
    }
  }
  auto image = TBitmapImage::Create(width, height, format, /*zeroed=*/!direct);
  image->bottom_up = h.height >= 0;
  image->colors = std::move(colors);

  if (direct) {
    // Rows are stored exactly as the image keeps them: one read.
    stream.ReadExact(image->pixels.get(), static_cast<size_t>(stored_bytes));
    return image;
  }
  const size_t data_size = compressed ? static_cast<size_t>(available) : static_cast<size_t>(stored_bytes);
  std::vector<uint8_t> data(data_size);
  stream.ReadExact(data.data(), data.size());
  if (compressed) {
    DecodeRle(data, h.compression == kRle4, *image);
  } else if (h.bit_count == 2) {
    WidenTwoBitRows(data, static_cast<size_t>(stored_stride), *image);
  } else {
    ConvertBitFieldRows(h, data, static_cast<size_t>(stored_stride), *image);
  }
  return image;
}

}  // namespace

std::shared_ptr<TBitmapImage> ReadBmpImage(TStream& stream, uint64_t map_from) {
  StreamByteReader reader(stream, &Invalid);
  return ReadImage(reader, map_from);
}

}  // namespace mirelo
