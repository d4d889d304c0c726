#include "core/picture_probe.h"

#include <algorithm>
#include <initializer_list>

#include "platform/byte_reader.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

// The probe reads through the checked reader; data that end too soon end the
// probe, which keeps what it found so far.
struct ProbeDataEnded {};
[[noreturn]] void ProbeEnded() { throw ProbeDataEnded{}; }

// Bytes of `height` rows of `width` pixels at `bits` each, rows 4-byte
// aligned as bitmaps keep them (widths are below 2^32).
uint64_t RowsBytes(uint64_t width, uint64_t height, uint64_t bits) {
  return SizeProduct((width * bits + 31) / 32 * 4, height);
}

uint64_t Pixels(const PictureProbe& probe) { return SizeProduct(probe.width, probe.height); }

// Windows bitmap: "BM", file size, reserved words, pixel offset; then the
// information header, whose first field is its size (12: OS/2 1.x with 16-bit
// dimensions, otherwise 32-bit dimensions, the height negative for top-down
// rows), planes and bits per pixel.
std::optional<PictureProbe> ProbeBmp(ByteReader in) {
  if (in.U8() != 'B' || in.U8() != 'M') return std::nullopt;
  in.Skip(12);
  const uint32_t header_size = in.U32le();
  PictureProbe probe;
  if (header_size == 12) {
    probe.width = in.U16le();
    probe.height = in.U16le();
  } else {
    const uint32_t width = in.U32le(), height = in.U32le();
    const auto signed_height = static_cast<int32_t>(height);
    probe.width = static_cast<uint32_t>(static_cast<int32_t>(width) < 0 ? 0 : width);
    probe.height = static_cast<uint64_t>(signed_height < 0 ? -int64_t{signed_height} : int64_t{signed_height});
  }
  in.Skip(2);  // planes
  const uint16_t bits = in.U16le();
  // The reader keeps 2-bit pixels as 4 bits and bit fields it cannot keep
  // as they are as 24 bits.
  uint64_t kept_bits = 32;
  switch (bits) {
    case 1: kept_bits = 1; break;
    case 2:
    case 4: kept_bits = 4; break;
    case 8: kept_bits = 8; break;
    case 16:
    case 24: kept_bits = 24; break;
    default: break;
  }
  probe.decoded_bytes = RowsBytes(probe.width, probe.height, kept_bits);
  return probe;
}

// PNG: the signature, then the IHDR chunk (length, type, width, height, bit
// depth, colour type). The picture buffer keeps true colour as 24 bits and
// everything else as 1, 4 or 8 bits, with an alpha plane for colour types 4
// and 6 and a plane of low bytes for 16-bit samples.
std::optional<PictureProbe> ProbePng(ByteReader in) {
  const auto signature = in.Take(kPngSignature.size());
  if (!std::equal(signature.begin(), signature.end(), kPngSignature.begin())) return std::nullopt;
  in.Skip(4);  // length
  const auto type = in.Take(4);
  if (std::string(type.begin(), type.end()) != "IHDR") return std::nullopt;
  const uint32_t width = in.U32be(), height = in.U32be();
  const uint8_t depth = in.U8(), colour_type = in.U8();
  const bool true_colour = colour_type == 2 || colour_type == 6;
  const uint64_t bits = true_colour ? 24 : depth == 1 ? 1 : depth <= 4 ? 4 : 8;
  PictureProbe probe;
  probe.width = width;
  probe.height = height;
  const uint64_t rows = RowsBytes(probe.width, probe.height, bits);
  const uint64_t alpha = colour_type == 4 || colour_type == 6 ? Pixels(probe) : 0;
  probe.decoded_bytes = SizeSum(SizeSum(rows, alpha), depth == 16 ? rows : 0);
  return probe;
}

// JPEG: markers from SOI on, each a length-prefixed segment, up to the first
// start of scan. The frame header (SOF0…SOF15 but DHT, JPG and DAC) gives
// height, width and components; the picture is decoded to 8 bits per
// component. libjpeg holds the whole picture's coefficients (2 bytes per
// sample, at most) when the file is progressive or its first scan does not
// carry every component.
std::optional<PictureProbe> ProbeJpeg(ByteReader in) {
  if (in.U8() != 0xFF || in.U8() != 0xD8) return std::nullopt;
  std::optional<PictureProbe> probe;
  uint64_t components = 0;
  bool progressive = false;
  try {
    for (;;) {
      uint8_t marker = in.U8();
      if (marker != 0xFF) return probe;
      while (marker == 0xFF) marker = in.U8();                             // fill bytes
      if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no segment
      const uint16_t length = in.U16be();
      if (length < 2) return probe;
      ByteReader fields(in.Take(length - 2u), ProbeEnded);
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame && !probe) {
        fields.Skip(1);  // precision
        const uint16_t height = fields.U16be(), width = fields.U16be();
        const uint8_t count = fields.U8();
        probe = PictureProbe{width, height, 0};
        components = count;
        progressive = (marker & 0x03) == 0x02;  // SOF2, SOF6, SOF10, SOF14
        probe->decoded_bytes = RowsBytes(probe->width, probe->height, components == 1 ? 8 : 24);
        // JPEG sides are 16-bit: none of this overflows.
        if (progressive) probe->decoded_bytes += Pixels(*probe) * components * 2;
      } else if (marker == 0xDA) {  // start of scan: the entropy-coded data follows
        const uint8_t in_scan = fields.U8();
        if (probe && !progressive && in_scan < components) probe->decoded_bytes += Pixels(*probe) * components * 2;
        return probe;
      }
    }
  } catch (const ProbeDataEnded&) {
    return probe;
  }
}

// GIF: signature, logical screen (width, height, flags with the global
// colour table's size), then blocks: extensions (0x21, a label and data
// sub-blocks), images (0x2C, a descriptor, an optional local colour table,
// the LZW code size and data sub-blocks) and the trailer (0x3B). Every frame
// is kept as one byte per pixel, and drawing renders the screen at 32 bits.
void SkipSubBlocks(ByteReader& in) {
  while (const uint8_t size = in.U8()) in.Skip(size);
}

void SkipColourTable(ByteReader& in, uint8_t flags) {
  if (flags & 0x80) in.Skip(3u << ((flags & 0x07) + 1));
}

std::optional<PictureProbe> ProbeGif(ByteReader in) {
  const auto signature = in.Take(6);
  if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F') return std::nullopt;
  const uint16_t width = in.U16le(), height = in.U16le();
  const uint8_t flags = in.U8();
  in.Skip(2);
  SkipColourTable(in, flags);
  PictureProbe probe{width, height, uint64_t{width} * height * 4};  // 16-bit sides: no overflow
  // A damaged block ends the walk: the decoder reports it.
  try {
    for (;;) {
      const uint8_t introducer = in.U8();
      if (introducer == 0x3B) return probe;
      if (introducer == 0x21) {
        in.Skip(1);
        SkipSubBlocks(in);
      } else if (introducer == 0x2C) {
        in.Skip(4);
        const uint16_t frame_width = in.U16le(), frame_height = in.U16le();
        const uint8_t frame_flags = in.U8();
        probe.decoded_bytes = SizeSum(probe.decoded_bytes, uint64_t{frame_width} * frame_height);
        SkipColourTable(in, frame_flags);
        in.Skip(1);
        SkipSubBlocks(in);
      } else {
        return probe;
      }
    }
  } catch (const ProbeDataEnded&) {
    return probe;
  }
}

}  // namespace

std::optional<PictureProbe> ProbePicture(std::span<const uint8_t> file, const std::string& extension) {
  const ByteReader in(file, ProbeEnded);
  try {
    if (extension == "bmp") return ProbeBmp(in);
    if (extension == "png") return ProbePng(in);
    if (extension == "jpg" || extension == "jpeg") return ProbeJpeg(in);
    if (extension == "gif") return ProbeGif(in);
  } catch (const ProbeDataEnded&) {
    // A header cut short: nothing is known.
  }
  return std::nullopt;
}

std::string PictureKindOf(std::span<const uint8_t> file) {
  auto starts_with = [&file](std::initializer_list<uint8_t> bytes) {
    return file.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), file.begin());
  };
  if (file.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), file.begin()))
    return "png";
  if (starts_with({0xFF, 0xD8, 0xFF})) return "jpg";    // start of image, then a marker
  if (starts_with({'G', 'I', 'F', '8'})) return "gif";  // GIF87a, GIF89a
  if (starts_with({'B', 'M'})) return "bmp";
  return "";
}

}  // namespace mirelo
