// Dither engines: map the pixels of an image, row by row, to palette indices
// through a colour lookup, spreading each pixel's quantisation error over the
// neighbours not yet visited. Rows run in alternating directions.
//
// The caller starts each row at Column(), calls DitherPixel while the column
// lies within 0 … width − 1, stores each index at the column the pixel was
// taken from, and calls NextRow after the row.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gif/colour/color_lookup.h"

namespace mirelo {

using TComponentErrors = std::array<int32_t, 3>;  // red, green, blue

// The step every diffusing engine shares: each component plus the error it
// has been given (already rounded), held within 0..255, is looked up as one
// colour; `error` receives what the palette colour leaves over.
template <typename Lookup>
TMappedColor MapAdjusted(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue, const TComponentErrors& carried,
                         TComponentErrors& error) {
  const auto r = static_cast<uint8_t>(std::clamp(red + carried[0], 0, 255));
  const auto g = static_cast<uint8_t>(std::clamp(green + carried[1], 0, 255));
  const auto b = static_cast<uint8_t>(std::clamp(blue + carried[2], 0, 255));
  const TMappedColor mapped = lookup.MapColor(r, g, b);
  error = {r - mapped.color.red, g - mapped.color.green, b - mapped.color.blue};
  return mapped;
}

// No diffusion: each pixel is its own lookup. Rows still alternate in
// direction, which matters for lookups whose answers depend on order.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup);
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // Maps the pixel at the current column and moves the column on.
  virtual TMappedColor DitherPixel(uint8_t red, uint8_t green, uint8_t blue);
  // Reverses the direction and starts the next row at its far end.
  virtual void NextRow();
  // Moves the column on without a lookup; the error storage stays where it
  // is, so the next pixel takes the slots the skipped one would have used.
  void SkipColumn() { column_ += direction_; }

  int Direction() const { return direction_; }
  int Column() const { return column_; }
  int Width() const { return width_; }

 protected:
  int direction_ = 1;
  int column_ = 0;
  TColorLookup& lookup_;
  int width_;
};

// Floyd–Steinberg (7 ahead; 3, 5, 1 below), in sixteenths. One row of
// width + 2 slots per component and three running accumulators carry the
// error: the next pixel's share, and the two shares for the row below that
// are still being summed. This is not the kernel engine below with other
// weights: the slot at each end of the row keeps the share pushed beyond the
// image's edge, and the first pixel of the row after next receives it.
class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
  TMappedColor DitherPixel(uint8_t red, uint8_t green, uint8_t blue) override {
    return DitherPixelWith(lookup_, red, green, blue);
  }
  // DitherPixel with the lookup's own type known, so that a final lookup
  // class is called directly; `lookup` is the one the engine was made with.
  template <typename Lookup>
  TMappedColor DitherPixelWith(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue);
  void NextRow() override;

 private:
  using Errors = TComponentErrors;
  int RowStartSlot() const { return direction_ > 0 ? 0 : width_ + 1; }

  std::vector<Errors> slots_;
  int cursor_ = 0;
  Errors carry_{};
  Errors below_{};
  Errors below_behind_{};
};

template <typename Lookup>
TMappedColor TFloydSteinbergDitherer::DitherPixelWith(Lookup& lookup, uint8_t red, uint8_t green, uint8_t blue) {
  assert(static_cast<TColorLookup*>(&lookup) == &lookup_);
  Errors& slot = slots_[static_cast<size_t>(cursor_)];
  Errors carried;
  for (size_t c = 0; c < 3; ++c) carried[c] = (slot[c] + carry_[c] + 8) / 16;  // truncated toward zero
  Errors error;
  const TMappedColor mapped = MapAdjusted(lookup, red, green, blue, carried, error);
  // The slot passed over now collects the row below's share for the column
  // behind; the accumulators move one column on.
  for (size_t c = 0; c < 3; ++c) {
    const int32_t e = error[c];
    slot[c] = below_behind_[c] + 3 * e;
    below_behind_[c] = below_[c] + 5 * e;
    below_[c] = e;
    carry_[c] = 7 * e;
  }
  cursor_ += direction_;
  column_ += direction_;
  return mapped;
}

// One weight of a diffusion kernel: `row` rows below the current one,
// `ahead` columns further in the travel direction (negative: behind).
struct TKernelTap {
  int row;
  int ahead;
  int weight;
};

// A diffusion kernel as data: where the shares of a pixel's error go, and
// the divisor they are counted in (the weights sum to it). A pixel's
// accumulated shares are rounded half up in units of the divisor, truncated
// toward zero.
struct TDitherKernel {
  std::span<const TKernelTap> taps;
  int32_t divisor;
};

// Rows of accumulated error for the kernels that reach further than the next
// row: for each row and colour component one slot per column plus `margin`
// slots on both sides, and a cursor on the current pixel's slot (column x is
// slot x + margin unless columns were skipped).
class TErrorRows {
 public:
  static constexpr int kMaxRows = 4;
  TErrorRows(int rows, int width, int margin);
  // The cursor's slot of component `component` (0 red, 1 green, 2 blue) in `row`.
  int32_t* AtCursor(int row, int component) {
    return rows_[static_cast<size_t>(row)].data() + static_cast<size_t>(component) * row_size_ +
           static_cast<size_t>(cursor_);
  }
  // Adds the kernel's shares of each component's error around the cursor.
  void Spread(std::span<const TKernelTap> kernel, int direction, const TComponentErrors& error);
  void Step(int direction) { cursor_ += direction; }
  // Row 0 is done: the others move up, a cleared row comes in at the end,
  // and the cursor goes to `column` of the new row 0.
  void NextRow(int column);

 private:
  size_t row_size_;
  int margin_;
  int cursor_;
  std::vector<std::vector<int32_t>> rows_;
};

// Error diffusion by a kernel given as data: each pixel takes the rounded
// sum its slot has gathered, and spreads its own error by the kernel.
class TKernelDitherer : public TDitherEngine {
 public:
  TKernelDitherer(int width, TColorLookup& lookup, const TDitherKernel& kernel);
  TMappedColor DitherPixel(uint8_t red, uint8_t green, uint8_t blue) override;
  void NextRow() override;

 private:
  TDitherKernel kernel_;
  TErrorRows rows_;
};

// Stucki: 8 4 / 2 4 8 4 2 / 1 2 4 2 1, in 42nds.
class TStuckiDitherer final : public TKernelDitherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup);
};

// Sierra: 5 3 / 2 4 5 4 2 / 2 3 2, in 32nds.
class TSierraDitherer final : public TKernelDitherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup);
};

// Jarvis, Judice and Ninke: 7 5 / 3 5 7 5 3 / 1 3 5 3 1, in 48ths.
class TJaJuNiDitherer final : public TKernelDitherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);
};

// Stevenson and Arce: a seven-column kernel over four rows, in 200ths.
class TSteveArcheDitherer final : public TKernelDitherer {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
};

// Burkes: 8 4 / 2 4 8 4 2, in 32nds.
class TBurkesDitherer final : public TKernelDitherer {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup);
};

// The engine of a dither kind: 0 none, 1 Floyd–Steinberg, 2 Stucki, 3 Sierra,
// 4 Jarvis–Judice–Ninke, 5 Stevenson–Arce, 6 Burkes; null for other kinds.
std::unique_ptr<TDitherEngine> CreateDitherEngine(uint8_t kind, int width, TColorLookup& lookup);

}  // namespace mirelo
