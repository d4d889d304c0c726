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
#include <vector>

#include "gif/color_lookup.h"

namespace mirelo {

// A component plus the error it was given, held within 0..255.
inline uint8_t ClampComponent(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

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
// are still being summed.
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
  using Errors = std::array<int32_t, 3>;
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
  const uint8_t r = ClampComponent(red + (slot[0] + carry_[0] + 8) / 16);
  const uint8_t g = ClampComponent(green + (slot[1] + carry_[1] + 8) / 16);
  const uint8_t b = ClampComponent(blue + (slot[2] + carry_[2] + 8) / 16);
  const TMappedColor mapped = lookup.MapColor(r, g, b);
  const Errors error = {r - mapped.color.red, g - mapped.color.green, b - mapped.color.blue};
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

// Rows of accumulated error for the kernels that reach further: for each
// row and colour component, one slot per column plus `margin` slots on both
// sides, so that column x is slot x + margin.
class TErrorRows {
 public:
  TErrorRows(int rows, int width, int margin);
  // Slot `slot` of component `component` (0 red, 1 green, 2 blue) in `row`.
  int32_t* At(int row, int component, int slot) {
    return rows_[static_cast<size_t>(row)].data() + static_cast<size_t>(component) * row_size_ +
           static_cast<size_t>(slot);
  }
  // Row 0 is done: the others move up and a cleared row comes in at the end.
  void Advance();

 private:
  size_t row_size_;
  std::vector<std::vector<int32_t>> rows_;
};

// Kernels five columns wide over the current row and the two below.
class T5by3Ditherer : public TDitherEngine {
 public:
  TMappedColor DitherPixel(uint8_t red, uint8_t green, uint8_t blue) override;
  void NextRow() override;

 protected:
  T5by3Ditherer(int width, TColorLookup& lookup, int divisor = 1);
  // Adds the kernel's shares of `error`; each row pointer points at the slot
  // of the current column in that row.
  virtual void SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) = 0;

  int divisor_;

 private:
  TErrorRows rows_;
  int cursor_;
};

// Stucki: 8 4 / 2 4 8 4 2 / 1 2 4 2 1, in 42nds.
class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup);

 protected:
  void SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) override;
};

// Sierra: 5 3 / 2 4 5 4 2 / 2 3 2, in 32nds.
class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup);

 protected:
  void SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) override;
};

// Jarvis, Judice and Ninke: 7 5 / 3 5 7 5 3 / 1 3 5 3 1, in 48ths.
class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);

 protected:
  void SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) override;
};

// Stevenson and Arce: a seven-column kernel over four rows, in 200ths.
class TSteveArcheDitherer : public TDitherEngine {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
  TMappedColor DitherPixel(uint8_t red, uint8_t green, uint8_t blue) override;
  void NextRow() override;

 private:
  TErrorRows rows_;
  int cursor_;
};

// Burkes: 8 4 / 2 4 8 4 2, in 32nds.
class TBurkesDitherer : public TDitherEngine {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup);
  TMappedColor DitherPixel(uint8_t red, uint8_t green, uint8_t blue) override;
  void NextRow() override;

 private:
  TErrorRows rows_;
  int cursor_;
};

// The engine of a dither kind: 0 none, 1 Floyd–Steinberg, 2 Stucki, 3 Sierra,
// 4 Jarvis–Judice–Ninke, 5 Stevenson–Arce, 6 Burkes; null for other kinds.
std::unique_ptr<TDitherEngine> CreateDitherEngine(uint8_t kind, int width, TColorLookup& lookup);

}  // namespace mirelo
