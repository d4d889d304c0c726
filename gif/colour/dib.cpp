/*
 * Reads a bitmap's rows in a requested format and builds new 8- or 24-bit bitmaps row by row.
 * Reading checks the row number and leaves any conversion to a row source. Writing collects the
 * rows in a separate image allocated on the first row access; the target bitmap is touched only
 * when Finish hands that image over, called directly or by the destructor.
 */
#include "gif/colour/dib.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "gif/base/gif_exception.h"
#include "platform/exceptions.h"

namespace mirelo {

TDIBReader::TDIBReader(const TBitmap& bitmap, TPixelFormat format)
    : TDIB(format), bitmap_(bitmap), rows_(bitmap.Image(), format) {}

const uint8_t* TDIBReader::ScanLine(int row) {
  if (row < 0 || row >= bitmap_.Height()) throw EInvalidGraphicOperation(texts::kScanLineOutOfRange);
  return rows_.Row(row);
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
    : TDIB(format), bitmap_(bitmap), state_(std::make_unique<State>()) {
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit) {
    throw GIFException(gif_texts::kUnsupportedPixelFormat);
  }
  if (width <= 0 || height <= 0) throw GIFException(gif_texts::kInvalidImageDimensions);
  state_->palette = std::move(palette);
  state_->width = width;
  state_->height = height;
  // Kept as a count, not a yes or no: a writer made while one exception is already unwinding
  // starts at 1, and its destructor still hands over unless the count has risen to 2.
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

TColorTable EightBitColorTable(const PaletteHandle& palette) {
  // A null palette gives 256 black entries, and a palette of 4 is followed by 252 black ones, so
  // each possible 8-bit index has an entry.
  TColorTable table = palette == nullptr ? TColorTable{} : FirstEntries(palette->entries, kMaxColorTableEntries);
  table.resize(kMaxColorTableEntries);
  return table;
}

uint8_t* TDIBWriter::ScanLine(int row) {
  State& s = *state_;
  if (s.image == nullptr) {
    // The height is widened to 64 bits before multiplying, so that a huge picture exceeds the
    // limit instead of wrapping below it.
    const uint64_t pixel_size = RowBytes(s.width, BitsPerPixel(format_)) * static_cast<uint64_t>(s.height);
    if (pixel_size > kMaxBitmapBytes) throw EOutOfMemory(gif_texts::kDibAllocationFailed);
    try {
      s.image = TBitmapImage::Create(s.width, s.height, format_, /*zeroed=*/true);
    } catch (const EOutOfMemory&) {
      throw EOutOfMemory(gif_texts::kDibAllocationFailed);
    }
    if (format_ == TPixelFormat::pf8bit) s.image->colors = EightBitColorTable(s.palette);
  }
  if (row < 0 || row >= s.height) throw EInvalidGraphicOperation(texts::kScanLineOutOfRange);
  return s.image->Row(row);
}

void TDIBWriter::Finish() {
  if (state_->image == nullptr) return;
  bitmap_.SetImage(std::move(state_->image));
}

}  // namespace mirelo
