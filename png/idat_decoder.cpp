#include "png/idat_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/exceptions.h"
#include "platform/stream.h"
#include "png/chunk_ihdr.h"
#include "png/crc.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"
#include "png/row_layout.h"
#include "png/row_unpacker.h"
#include "png/unfilter.h"

namespace mirelo {

namespace {

// The most compressed bytes read from the stream at a time.
constexpr size_t kInputPiece = 65535;
// PNG, Filter types: 0 None … 4 Paeth.
constexpr uint8_t kLastFilterType = 4;

// What decoding had to guess. Rows the image data does not reach stay
// blank; a filter type PNG does not define is taken as no filter.
constexpr const char* kRowsMissing = "the image data ends after %u of %u rows: the picture is incomplete";
constexpr const char* kPassMissing =
    "the image data ends in pass %d of 7 of the interlaced picture: the picture is incomplete";
constexpr const char* kUnknownFilter = "row %u has filter type %u, which PNG does not define (taken as no filter)";

// The picture must be the one the header describes, or rows would be
// written outside it.
void CheckPictureMatches(const TChunkIHDR& header) {
  const TBitmap* picture = header.PictureHandle();
  const bool matches = picture != nullptr && static_cast<uint32_t>(picture->Width()) == header.Width &&
                       static_cast<uint32_t>(picture->Height()) == header.Height &&
                       BitsPerPixel(picture->PixelFormat()) == PictureBitsFor(header.ColorType, header.BitDepth) &&
                       IsStandardLayout(header.ColorType, header.BitDepth) &&
                       ((header.ColorType != 4 && header.ColorType != 6) || header.AlphaPlane() != nullptr) &&
                       (header.BitDepth != 16 || header.LowBytePlane() != nullptr);
  if (!matches) throw EPngInvalidIHDR();
}

}  // namespace

struct TIdatStreamReader::State {
  StreamByteReader stream;
  z_stream z{};
  bool open = false;
  std::vector<uint8_t> input;
  uint32_t crc = kCrcStart;  // running register of the current chunk
  uint32_t left = 0;         // its data bytes not yet read
  bool ended = false;        // the zlib stream or the data has ended

  explicit State(TStream& s) : stream(PngReader(s)), input(kInputPiece) {}
};

TIdatStreamReader::TIdatStreamReader(TStream& stream, const TChunkType& type, uint32_t length)
    : state_(std::make_unique<State>(stream)) {
  const int result = inflateInit(&state_->z);  // 15 window bits
  if (result != Z_OK) throw EPNGZLIBError(result);
  state_->open = true;
  state_->crc = UpdateCrc(kCrcStart, type);
  state_->left = length;
}

TIdatStreamReader::~TIdatStreamReader() {
  if (state_->open) inflateEnd(&state_->z);
}

size_t TIdatStreamReader::Pull(uint8_t* out, size_t n) {
  State& s = *state_;
  if (s.ended) return 0;
  z_stream& z = s.z;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(n);
  while (z.avail_out > 0) {
    if (z.avail_in == 0 && !Refill()) {
      s.ended = true;
      break;
    }
    const int result = inflate(&z, Z_NO_FLUSH);
    // A stream that ends before the image does gives the rows it holds;
    // asking inflate again would wait for output that never comes.
    if (result == Z_STREAM_END) {
      s.ended = true;
      break;
    }
    // Anything else but progress is an error: damaged data, and also a
    // preset dictionary, which PNG never has.
    if (result != Z_OK) throw EPNGZLIBError(result);
  }
  return n - z.avail_out;
}

bool TIdatStreamReader::Refill() {
  State& s = *state_;
  while (s.left == 0) NextChunk();
  const size_t got = s.stream.ReadUpTo(s.input.data(), std::min<size_t>(s.left, kInputPiece));
  if (got == 0) return false;
  s.crc = UpdateCrc(s.crc, std::span<const uint8_t>(s.input.data(), got));
  s.left -= static_cast<uint32_t>(got);
  s.z.next_in = s.input.data();
  s.z.avail_in = static_cast<uInt>(got);
  return true;
}

void TIdatStreamReader::NextChunk() {
  State& s = *state_;
  CheckChunkCrc(s.stream, ~s.crc);
  const auto [length, type] = ReadChunkHead(s.stream);
  // PNG, IDAT: the image data runs through consecutive IDAT chunks.
  if (type != kIDAT) throw EPNGMissingMultipleIDAT();
  CheckChunkFits(s.stream, length);
  s.crc = UpdateCrc(kCrcStart, type);
  s.left = length;
}

void TIdatStreamReader::FinishChunk() {
  State& s = *state_;
  // The image may be complete before the chunk is: whatever follows (the
  // zlib trailer, for one) still counts for the CRC.
  while (s.left > 0) {
    const size_t got = s.stream.ReadUpTo(s.input.data(), std::min<size_t>(s.left, kInputPiece));
    if (got == 0) break;
    s.crc = UpdateCrc(s.crc, std::span<const uint8_t>(s.input.data(), got));
    s.left -= static_cast<uint32_t>(got);
  }
  CheckChunkCrc(s.stream, ~s.crc);
}

bool ReadImageData(TPNGObject& owner, TStream& stream, const TChunkType& type, uint32_t length) {
  TChunkIHDR& header = owner.HeaderChunk();
  CheckPictureMatches(header);
  if (header.UsesPalette() && (header.ColorType == 0 || header.ColorType == 4)) {
    // Grey levels reach the screen through the palette, in as many steps as
    // the picture's pixels can tell apart, each through DecodeLevels.
    const int levels = 1 << header.PictureInfo.bmiHeader.biBitCount;
    owner.SetPalette(CreatePalette(GreyRamp(levels, owner.DecodeLevels)));
  }
  const uint8_t color_type = header.ColorType;
  const uint8_t depth = header.BitDepth;
  const uint32_t width = header.Width;
  const uint32_t height = header.Height;
  const size_t row_bytes = PngRowBytes(color_type, depth, width);
  const size_t step = PngPixelStep(color_type, depth);

  TIdatStreamReader reader(stream, type, length);
  const TRowUnpacker unpacker(header, owner.DecodeLevels);
  // Byte 0 of each row holds its filter type; `previous` starts as zeros.
  std::vector<uint8_t> current(row_bytes + 1), previous(row_bytes + 1, 0);

  // The first row with a filter type PNG does not define; it is taken as
  // unfiltered, like every later one.
  bool unknown_filter_met = false;
  // Pulls, unfilters and converts one row of `n` bytes; false when the data
  // ended before the row did (a row that got part of its bytes is still
  // converted, the rest being what the buffer held before).
  auto decode_row = [&](size_t n, uint32_t y, uint32_t first, uint32_t column_step, uint32_t columns) {
    const size_t got = reader.Pull(current.data(), n + 1);
    if (got == 0) return false;
    if (current[0] > kLastFilterType && !unknown_filter_met) {
      unknown_filter_met = true;
      owner.NoteReadWarning(Format(kUnknownFilter, static_cast<unsigned>(y), static_cast<unsigned>(current[0])));
    }
    UnfilterRow(current[0], current.data() + 1, previous.data() + 1, n, step);
    unpacker.Unpack(current.data() + 1, y, first, column_step, columns);
    std::swap(current, previous);
    return got == n + 1;
  };

  if (owner.InterlaceKind == 0) {
    uint32_t rows = 0;
    while (rows < height && decode_row(row_bytes, rows, 0, 1, width)) ++rows;
    if (rows < height)
      owner.NoteReadWarning(Format(kRowsMissing, static_cast<unsigned>(rows), static_cast<unsigned>(height)));
  } else if (owner.InterlaceKind == 1) {
    // PNG, Adam7: seven passes over sub-images, each unfiltered on its own.
    int pass_number = 0;
    bool complete = true;
    for (const TAdam7Pass& pass : kAdam7Passes) {
      ++pass_number;
      const uint32_t columns = pass.Columns(width);
      const size_t n = PngRowBytes(color_type, depth, columns);
      std::fill(previous.begin(), previous.end(), 0);
      if (n == 0) continue;
      for (uint32_t y = pass.first_row; y < height; y += pass.row_step) {
        if (decode_row(n, y, pass.first_column, pass.column_step, columns)) continue;
        if (complete) owner.NoteReadWarning(Format(kPassMissing, pass_number));
        complete = false;
        break;
      }
    }
  }
  reader.FinishChunk();
  return true;
}

}  // namespace mirelo
