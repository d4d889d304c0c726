#include "png/idat_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/byte_order.h"
#include "platform/stream.h"
#include "png/chunk_ihdr.h"
#include "png/crc.h"
#include "png/filters.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"
#include "png/row_layout.h"
#include "png/row_packer.h"

namespace mirelo {

namespace {

// Rows are collected into pieces of about this size before deflate sees
// them, so that narrow images do not cost one deflate call per row.
constexpr size_t kFeedPiece = size_t{256} << 10;

}  // namespace

struct TIdatStreamWriter::State {
  TStream& stream;
  size_t limit;
  // One chunk frame: length and type, up to `limit` data bytes that deflate
  // writes in place, and room for the CRC.
  std::vector<uint8_t> frame;
  z_stream z{};
  bool open = false;

  State(TStream& s, size_t chunk_limit) : stream(s), limit(chunk_limit), frame(chunk_limit + 12) {}
  void ResetOutput() {
    z.next_out = frame.data() + 8;
    z.avail_out = static_cast<uInt>(limit);
  }
};

TIdatStreamWriter::TIdatStreamWriter(TStream& stream, int level, size_t chunk_limit)
    : state_(std::make_unique<State>(stream, chunk_limit)) {
  Check(deflateInit(&state_->z, level));
  state_->open = true;
  state_->ResetOutput();
}

TIdatStreamWriter::~TIdatStreamWriter() {
  if (state_->open) deflateEnd(&state_->z);
}

void TIdatStreamWriter::Check(int result) const {
  if (result != Z_OK && result != Z_STREAM_END)
    throw EPngError(png_texts::kCompressionFailed + png_texts::ZlibCodeText(result));
}

void TIdatStreamWriter::Feed(std::span<const uint8_t> data) {
  z_stream& z = state_->z;
  while (!data.empty()) {
    const size_t piece = std::min<size_t>(data.size(), 1u << 30);
    z.next_in = const_cast<Bytef*>(data.data());  // zlib does not write through it
    z.avail_in = static_cast<uInt>(piece);
    while (z.avail_in > 0) {
      Check(deflate(&z, Z_NO_FLUSH));
      if (z.avail_out == 0) WriteChunk(state_->limit);
    }
    data = data.subspan(piece);
  }
}

void TIdatStreamWriter::Finish() {
  z_stream& z = state_->z;
  z.next_in = nullptr;
  z.avail_in = 0;
  for (;;) {
    const int result = deflate(&z, Z_FINISH);
    Check(result);
    const size_t produced = state_->limit - z.avail_out;
    if (result == Z_STREAM_END) {
      if (produced > 0) WriteChunk(produced);
      break;
    }
    WriteChunk(produced);
  }
  deflateEnd(&z);
  state_->open = false;
}

void TIdatStreamWriter::WriteChunk(size_t size) {
  uint8_t* frame = state_->frame.data();
  StoreU32be(frame, static_cast<uint32_t>(size));
  std::copy(kIDAT.begin(), kIDAT.end(), frame + 4);
  StoreU32be(frame + 8 + size, ChunkCrc(kIDAT, std::span<const uint8_t>(frame + 8, size)));
  state_->stream.WriteBuffer(frame, size + 12);
  state_->ResetOutput();
}

void WriteImageData(TPNGObject& owner, TStream& stream) {
  const TChunkIHDR& header = owner.HeaderChunk();
  header.CheckWritable(owner.InterlaceKind, /*need_picture=*/true);
  const uint8_t color_type = header.ColorType;
  const uint8_t depth = header.BitDepth;
  const uint32_t width = header.Width;
  const uint32_t height = header.Height;
  const size_t row_bytes = PngRowBytes(color_type, depth, width);
  const size_t step = PngPixelStep(color_type, depth);

  std::vector<uint8_t> current(row_bytes), previous(row_bytes, 0);
  TRowFilter filter(owner.FilterChoice, row_bytes);
  const TRowPacker packer(header, owner.EncodeLevels);
  TIdatStreamWriter out(stream, owner.ZlibLevel, static_cast<size_t>(owner.IdatChunkLimit()));
  // Filtered rows gather here, each behind its filter type byte.
  const size_t piece_capacity = kFeedPiece + row_bytes + 1;
  const auto piece = std::make_unique_for_overwrite<uint8_t[]>(piece_capacity);
  size_t piece_size = 0;

  // Filters the packed row in `current` into the piece, and keeps it
  // unfiltered as the previous row of the next one.
  auto emit = [&](size_t n) {
    uint8_t* slot = piece.get() + piece_size;
    slot[0] = static_cast<uint8_t>(filter.Filter(current.data(), previous.data(), n, step, slot + 1));
    piece_size += n + 1;
    if (piece_size >= kFeedPiece) {
      out.Feed(std::span<const uint8_t>(piece.get(), piece_size));
      piece_size = 0;
    }
    std::swap(current, previous);
  };

  if (owner.InterlaceKind == 0) {
    for (uint32_t y = 0; y < height; ++y) {
      packer.Pack(y, 0, 1, width, current.data());
      emit(row_bytes);
    }
  } else {
    // PNG, Adam7: seven passes over sub-images, each filtered on its own.
    for (const TAdam7Pass& pass : kAdam7Passes) {
      const uint32_t columns = pass.Columns(width);
      const size_t n = PngRowBytes(color_type, depth, columns);
      std::fill(previous.begin(), previous.end(), 0);
      if (n == 0) continue;
      for (uint32_t y = pass.first_row; y < height; y += pass.row_step) {
        packer.Pack(y, pass.first_column, pass.column_step, columns, current.data());
        emit(n);
      }
    }
  }
  out.Feed(std::span<const uint8_t>(piece.get(), piece_size));
  out.Finish();
}

}  // namespace mirelo
