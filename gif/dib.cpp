#include "gif/dib.h"

#include <algorithm>
#include <exception>
#include <vector>
#include <utility>

#include "gif/gif_exception.h"
#include "platform/exceptions.h"

namespace mirelo {

TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat format) : TDIB(bitmap, format) {
  if (bitmap_.PixelFormat() != format_) bitmap_.SetPixelFormat(format_);
}

const uint8_t* TDIBReader::ScanLine(int row) {
  // Read through the const view: readers never write, and a bitmap that
  // shares its pixels with another must not be copied for reading.
  return std::as_const(bitmap_).ScanLine(row);
}

// The writer builds the new picture as the bottom-up bitmap image it will
// become: handing it over then moves the rows instead of copying them.
struct TDIBWriter::State {
  std::shared_ptr<TBitmapImage> image;
  PaletteHandle palette;
  int height = 0;
  int width = 0;
  int exceptions_at_start = 0;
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
  if (state_->image == nullptr || std::uncaught_exceptions() > state_->exceptions_at_start) return;
  try {
    Finish();
  } catch (...) {
    // Nothing can be reported from here; the target keeps what it had.
  }
}

int TDIBWriter::Width() const { return state_->width; }
int TDIBWriter::Height() const { return state_->height; }

namespace {

// The colour table of an 8-bit picture always has 256 entries: the palette's
// colours first, black after them.
TColorTable ColorTable(const TPalette* palette) {
  TColorTable table = palette == nullptr ? TColorTable{} : FirstEntries(palette->entries, kMaxColorTableEntries);
  table.resize(kMaxColorTableEntries);
  return table;
}

}  // namespace

uint8_t* TDIBWriter::ScanLine(int row) {
  State& s = *state_;
  if (s.image == nullptr) {
    const uint64_t pixel_size = RowBytes(s.width, BitsPerPixel(format_)) * static_cast<uint64_t>(s.height);
    if (pixel_size > kMaxBitmapBytes) throw EOutOfMemory(gif_texts::kDibAllocationFailed);
    try {
      s.image = TBitmapImage::Create(s.width, s.height, format_, /*zeroed=*/true);
    } catch (const EOutOfMemory&) {
      throw EOutOfMemory(gif_texts::kDibAllocationFailed);
    }
    if (format_ == TPixelFormat::pf8bit) s.image->colors = ColorTable(s.palette.get());
  }
  if (row < 0 || row >= s.height) throw EInvalidGraphicOperation(texts::kScanLineOutOfRange);
  return s.image->Row(row);
}

void TDIBWriter::Finish() {
  if (state_->image == nullptr) return;
  bitmap_.SetImage(std::move(state_->image));
}

}  // namespace mirelo
