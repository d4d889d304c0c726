#include "core/picture_probe.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "gif/base/gif_exception.h"
#include "gif/coding/gif_block_walker.h"
#include "platform/byte_reader.h"
#include "platform/stream.h"
#include "platform/stream_reader.h"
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

// Both readers skip through the same calls: in memory by moving on, in a
// file by seeking, so that metadata of any size costs nothing to pass over.
bool HasBytes(const ByteReader& in, uint64_t count) { return in.Remaining() >= count; }
bool HasBytes(const StreamByteReader& in, uint64_t count) { return static_cast<uint64_t>(in.Remaining()) >= count; }
void SkipBytes(ByteReader& in, uint64_t count) { in.Skip(static_cast<size_t>(count)); }
void SkipBytes(StreamByteReader& in, uint64_t count) {
  if (!HasBytes(in, count)) ProbeEnded();
  in.SeekRelative(static_cast<int64_t>(count));
}

// Windows bitmap: "BM", file size, reserved words, pixel offset; then the
// information header, whose first field is its size (12: OS/2 1.x with 16-bit
// dimensions, otherwise 32-bit dimensions, the height negative for top-down
// rows), planes and bits per pixel.
template <class Reader>
std::optional<PictureProbe> ProbeBmp(Reader& in) {
  if (in.U8() != 'B' || in.U8() != 'M') return std::nullopt;
  SkipBytes(in, 12);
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
  SkipBytes(in, 2);  // planes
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
template <class Reader>
std::optional<PictureProbe> ProbePng(Reader& in) {
  std::array<uint8_t, kPngSignature.size()> signature{};
  in.ReadExact(signature.data(), signature.size());
  if (signature != kPngSignature) return std::nullopt;
  SkipBytes(in, 4);  // length
  std::array<uint8_t, 4> type{};
  in.ReadExact(type.data(), type.size());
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
// start of scan; segments are passed over, never read. The frame header
// (SOF0…SOF15 but DHT, JPG and DAC) gives height, width and components; the
// picture is decoded to 8 bits per component. libjpeg holds the whole
// picture's coefficients (2 bytes per sample, at most) when the file is
// progressive or its first scan does not carry every component. A segment
// that runs past the end of the data ends the walk.
template <class Reader>
std::optional<PictureProbe> ProbeJpeg(Reader& in) {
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
      const uint32_t size = length - 2u;
      if (!HasBytes(in, size)) return probe;
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame && !probe) {
        constexpr uint32_t kFrameFields = 6;  // precision, height, width, component count
        if (size < kFrameFields) return probe;
        SkipBytes(in, 1);  // precision
        const uint16_t height = in.U16be(), width = in.U16be();
        const uint8_t count = in.U8();
        SkipBytes(in, size - kFrameFields);
        probe = PictureProbe{width, height, 0};
        components = count;
        progressive = (marker & 0x03) == 0x02;  // SOF2, SOF6, SOF10, SOF14
        probe->decoded_bytes = RowsBytes(probe->width, probe->height, components == 1 ? 8 : 24);
        // JPEG sides are 16-bit: none of this overflows.
        if (progressive) probe->decoded_bytes += Pixels(*probe) * components * 2;
      } else if (marker == 0xDA) {  // start of scan: the entropy-coded data follows
        if (size < 1) return probe;
        const uint8_t in_scan = in.U8();
        if (probe && !progressive && in_scan < components) probe->decoded_bytes += Pixels(*probe) * components * 2;
        return probe;
      } else {
        SkipBytes(in, size);
      }
    }
  } catch (const ProbeDataEnded&) {
    return probe;
  }
}

// GIF: what a still picture of the file takes, walked as the reader walks
// it (gif/coding/gif_block_walker.h), up to frame 0's Image Descriptor: the
// converter reads no further. Frame 0 is kept as one byte per pixel and
// rendered as 8-bit rows with a 1-bit mask, and the whole-image bitmap is
// the logical screen at 32 bits (a side of 0 takes frame 0's extent, as
// drawing does). A frame of width or height 0 is read at the screen's size.
std::optional<PictureProbe> ProbeGif(TStream& file) {
  StreamByteReader in(file, ProbeEnded);
  TLogicalScreenDescriptor screen;
  try {
    screen = ReadGifScreen(in);
  } catch (const GIFException&) {
    return std::nullopt;
  }
  if ((screen.PackedFields() & gif_blocks::kGlobalTableFlag) != 0) {
    const size_t table = ColorTableBytes(screen.PackedFields());
    if (in.Remaining() < static_cast<int64_t>(table)) ProbeEnded();
    in.SeekRelative(static_cast<int64_t>(table));
  }
  PictureProbe probe{screen.Width(), screen.Height(), 0};
  TGIFFirstImage first;
  // A damaged block ends the walk: the reader reports it.
  try {
    if (NextGifBlock(in) == TGIFBlockStart::kFrame) WalkGifFrame(in, screen.Width(), screen.Height(), first);
  } catch (const ProbeDataEnded&) {
  }
  if (first.descriptor) {
    const TImageDescriptor& frame = *first.descriptor;
    if (probe.width == 0) probe.width = uint64_t{frame.Left()} + frame.Width();
    if (probe.height == 0) probe.height = uint64_t{frame.Top()} + frame.Height();
    probe.decoded_bytes =
        SizeSum(SizeSum(uint64_t{frame.Width()} * frame.Height(), RowsBytes(frame.Width(), frame.Height(), 8)),
                RowsBytes(frame.Width(), frame.Height(), 1));
  }
  // 17-bit sides at most: no overflow.
  probe.decoded_bytes = SizeSum(probe.decoded_bytes, probe.width * probe.height * 4);
  return probe;
}

}  // namespace

std::optional<PictureProbe> ProbePicture(std::span<const uint8_t> file, const std::string& extension) {
  ByteReader in(file, ProbeEnded);
  try {
    if (extension == "bmp") return ProbeBmp(in);
    if (extension == "png") return ProbePng(in);
    if (extension == "jpg" || extension == "jpeg") return ProbeJpeg(in);
    if (extension == "gif") {
      TSpanStream stream(file);
      return ProbeGif(stream);
    }
  } catch (const ProbeDataEnded&) {
    // A header cut short: nothing is known.
  }
  return std::nullopt;
}

std::optional<PictureProbe> ProbePicture(TStream& file, const std::string& extension) {
  file.SetPosition(0);
  StreamByteReader in(file, ProbeEnded);
  std::optional<PictureProbe> probe;
  try {
    if (extension == "bmp") probe = ProbeBmp(in);
    if (extension == "png") probe = ProbePng(in);
    if (extension == "jpg" || extension == "jpeg") probe = ProbeJpeg(in);
    if (extension == "gif") {
      // Its probe walks every block: the file is read whole.
      std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(in.Size(), 0)));
      bytes.resize(in.ReadUpTo(bytes.data(), bytes.size()));
      probe = ProbePicture(bytes, extension);
    }
  } catch (const ProbeDataEnded&) {
    // A header cut short: nothing is known.
  }
  file.SetPosition(0);
  return probe;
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
