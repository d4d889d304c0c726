#include "gif/dib.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <span>
#include <utility>

#include "gif/gif_exception.h"
#include "platform/byte_io.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace mirelo {

TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat format) : TDIB(bitmap, format) {
  if (bitmap_.PixelFormat() != format_) bitmap_.SetPixelFormat(format_);
}

const uint8_t* TDIBReader::ScanLine(int row) {
  // Read through the const view: readers never write, and a bitmap that
  // shares its pixels with another must not be copied for reading.
  return std::as_const(bitmap_).ScanLine(row);
}

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kTableEntries = 256;

}  // namespace

// The writer keeps a whole Windows bitmap file in one block: the 14-byte
// file header, the info block (header and, for 8 bits, the colour table) and
// the pixel block, so that handing it over is a single load.
struct TDIBWriter::State {
  PixelBlock memory;
  size_t info_size = 0;
  size_t pixel_size = 0;
  PaletteHandle palette;
  int height = 0;
  int width = 0;
  size_t row_bytes = 0;
  int exceptions_at_start = 0;

  uint8_t* Pixels() const { return memory.get() + kFileHeaderSize + info_size; }
  size_t FileSize() const { return kFileHeaderSize + info_size + pixel_size; }
};

TDIBWriter::TDIBWriter(TBitmap& bitmap, TPixelFormat format, int width, int height, PaletteHandle palette)
    : TDIB(bitmap, format), state_(std::make_unique<State>()) {
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit) {
    throw GIFException(gif_texts::kUnsupportedPixelFormat);
  }
  if (width <= 0 || height <= 0) throw GIFException(gif_texts::kInvalidImageDimensions);
  state_->palette = std::move(palette);
  state_->width = width;
  state_->height = height;
  state_->exceptions_at_start = std::uncaught_exceptions();
}

TDIBWriter::~TDIBWriter() {
  if (state_->memory == nullptr || std::uncaught_exceptions() > state_->exceptions_at_start) return;
  try {
    Finish();
  } catch (...) {
    // Nothing can be reported from here; the target keeps what it had.
  }
}

int TDIBWriter::Width() const { return state_->width; }
int TDIBWriter::Height() const { return state_->height; }

namespace {

void WriteHeaders(uint8_t* file, size_t info_size, size_t file_size, int width, int height, int bits,
                  const TPalette* palette) {
  // BITMAPFILEHEADER: signature, file size, two reserved words, pixel offset.
  file[0] = 'B';
  file[1] = 'M';
  StoreU32le(file + 2, static_cast<uint32_t>(file_size));
  StoreU32le(file + 10, static_cast<uint32_t>(kFileHeaderSize + info_size));
  // BITMAPINFOHEADER: a positive height stores the rows bottom-up; no
  // compression, image size and resolutions 0.
  uint8_t* info = file + kFileHeaderSize;
  StoreU32le(info, kInfoHeaderSize);
  StoreU32le(info + 4, static_cast<uint32_t>(width));
  StoreU32le(info + 8, static_cast<uint32_t>(height));
  StoreU16le(info + 12, 1);
  StoreU16le(info + 14, static_cast<uint16_t>(bits));
  if (bits != 8) return;
  // The table always has 256 entries; those the palette does not fill stay
  // black, and "colours important" tells how many the palette gave.
  const size_t count = palette == nullptr ? 0 : std::min(palette->Count(), kTableEntries);
  StoreU32le(info + 32, kTableEntries);
  StoreU32le(info + 36, static_cast<uint32_t>(count));
  uint8_t* table = info + kInfoHeaderSize;
  for (size_t i = 0; i < count; ++i) {
    const TPaletteEntry& entry = palette->entries[i];
    table[4 * i] = entry.blue;
    table[4 * i + 1] = entry.green;
    table[4 * i + 2] = entry.red;
  }
}

}  // namespace

uint8_t* TDIBWriter::ScanLine(int row) {
  State& s = *state_;
  if (s.memory == nullptr) {
    const int bits = format_ == TPixelFormat::pf8bit ? 8 : 24;
    s.info_size = kInfoHeaderSize + (bits == 8 ? 4 * kTableEntries : 0);
    s.row_bytes = RowBytes(s.width, bits);
    const uint64_t pixel_size = static_cast<uint64_t>(s.row_bytes) * static_cast<uint64_t>(s.height);
    // The file header records the file size in 32 bits.
    const uint64_t limit = std::min<uint64_t>(kMaxBitmapBytes, std::numeric_limits<uint32_t>::max()) -
                           kFileHeaderSize - s.info_size;
    if (pixel_size > limit) throw EOutOfMemory(gif_texts::kDibAllocationFailed);
    s.pixel_size = static_cast<size_t>(pixel_size);
    void* memory = std::calloc(1, s.FileSize());
    if (memory == nullptr) throw EOutOfMemory(gif_texts::kDibAllocationFailed);
    s.memory.reset(static_cast<uint8_t*>(memory));
    WriteHeaders(s.memory.get(), s.info_size, s.FileSize(), s.width, s.height, bits, s.palette.get());
  }
  if (row < 0 || row >= s.height) throw EInvalidGraphicOperation(texts::kScanLineOutOfRange);
  return s.Pixels() + static_cast<size_t>(s.height - 1 - row) * s.row_bytes;
}

void TDIBWriter::Finish() {
  if (state_->memory == nullptr) return;
  // The block is released whether or not the target manages to load it.
  PixelBlock file = std::move(state_->memory);
  TSpanStream stream(std::span<const uint8_t>(file.get(), state_->FileSize()));
  bitmap_.LoadFromStream(stream);
}

}  // namespace mirelo
