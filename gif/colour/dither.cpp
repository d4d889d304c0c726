#include "gif/colour/dither.h"

#include <algorithm>
#include <span>

namespace mirelo {

namespace {

using Errors = TComponentErrors;

// Division truncates toward zero, so a small negative error rounds to 0
// just as a small positive one does.
int32_t Rounded(int32_t sum, int32_t divisor) { return (sum + divisor / 2) / divisor; }

// The common step for an engine that keeps its error in `rows`: the sums
// at the cursor, rounded in units of 1 / divisor, adjust the colour.
TMappedColor MapThroughRows(TColorLookup& lookup, TErrorRows& rows, int32_t divisor, uint8_t red, uint8_t green,
                            uint8_t blue, Errors& error) {
  Errors carried;
  for (int c = 0; c < 3; ++c) carried[static_cast<size_t>(c)] = Rounded(*rows.AtCursor(0, c), divisor);
  return MapAdjusted(lookup, red, green, blue, carried, error);
}

void SpreadKernel(std::span<const TKernelTap> kernel, int32_t* const* rows, int direction, int32_t error) {
  for (const TKernelTap& tap : kernel) rows[tap.row][tap.ahead * direction] += tap.weight * error;
}

// The kernels; weights sum to the divisor.
constexpr TKernelTap kStucki[] = {
    {0, 1, 8}, {0, 2, 4},                                   //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},  //
    {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1},
};
constexpr TKernelTap kSierra[] = {
    {0, 1, 5}, {0, 2, 3},                                   //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},  //
    {2, -1, 2}, {2, 0, 3}, {2, 1, 2},
};
constexpr TKernelTap kJarvisJudiceNinke[] = {
    {0, 1, 7}, {0, 2, 5},                                   //
    {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},  //
    {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1},
};
constexpr TKernelTap kStevensonArce[] = {
    {0, 2, 32},                                   //
    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},  //
    {2, -2, 12}, {2, 0, 26}, {2, 2, 12},               //
    {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5},
};
constexpr TKernelTap kBurkes[] = {
    {0, 1, 8}, {0, 2, 4},  //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
};

// One pixel of an engine that keeps its error in `rows` and spreads it by
// `kernel`; the cursor moves on.
TMappedColor DiffuseByKernel(TColorLookup& lookup, TErrorRows& rows, int32_t divisor, std::span<const TKernelTap> kernel,
                             int direction, uint8_t red, uint8_t green, uint8_t blue) {
  Errors error;
  const TMappedColor mapped = MapThroughRows(lookup, rows, divisor, red, green, blue, error);
  rows.Spread(kernel, direction, error);
  rows.Step(direction);
  return mapped;
}

}  // namespace

// ---- TDitherEngine ----

TDitherEngine::TDitherEngine(int width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}

TMappedColor TDitherEngine::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  const TMappedColor mapped = lookup_.MapColor(red, green, blue);
  column_ += direction_;
  return mapped;
}

void TDitherEngine::NextRow() {
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

// ---- TFloydSteinbergDitherer ----

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), slots_(static_cast<size_t>(width) + 2, Errors{}) {}

void TFloydSteinbergDitherer::NextRow() {
  slots_[static_cast<size_t>(cursor_)] = below_behind_;
  carry_ = {};
  below_ = {};
  below_behind_ = {};
  TDitherEngine::NextRow();
  cursor_ = RowStartSlot();
}

// ---- TErrorRows ----

TErrorRows::TErrorRows(int rows, int width, int margin)
    : row_size_(static_cast<size_t>(width) + 2 * static_cast<size_t>(margin)),
      margin_(margin),
      cursor_(margin),
      rows_(static_cast<size_t>(std::clamp(rows, 1, kMaxRows)), std::vector<int32_t>(3 * row_size_, 0)) {}

void TErrorRows::Spread(std::span<const TKernelTap> kernel, int direction, const Errors& error) {
  std::array<int32_t*, kMaxRows> rows{};
  for (int c = 0; c < 3; ++c) {
    if (error[static_cast<size_t>(c)] == 0) continue;
    for (size_t r = 0; r < rows_.size(); ++r) rows[r] = AtCursor(static_cast<int>(r), c);
    SpreadKernel(kernel, rows.data(), direction, error[static_cast<size_t>(c)]);
  }
}

void TErrorRows::NextRow(int column) {
  std::fill(rows_.front().begin(), rows_.front().end(), 0);
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  cursor_ = column + margin_;
}

// ---- T5by3Ditherer and its kernels ----

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup, int divisor)
    : TDitherEngine(width, lookup), divisor_(divisor), rows_(3, width, 2) {}

TMappedColor T5by3Ditherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  Errors error;
  const TMappedColor mapped = MapThroughRows(lookup_, rows_, divisor_, red, green, blue, error);
  for (int c = 0; c < 3; ++c) {
    const int32_t e = error[static_cast<size_t>(c)];
    if (e != 0) SpreadError(rows_.AtCursor(0, c), rows_.AtCursor(1, c), e, rows_.AtCursor(2, c));
  }
  rows_.Step(direction_);
  column_ += direction_;
  return mapped;
}

void T5by3Ditherer::NextRow() {
  TDitherEngine::NextRow();
  rows_.NextRow(column_);
}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

void TStuckiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) {
  int32_t* const rows[] = {row0, row1, row2};
  SpreadKernel(kStucki, rows, direction_, error);
}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 32) {}

void TSierraDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) {
  int32_t* const rows[] = {row0, row1, row2};
  SpreadKernel(kSierra, rows, direction_, error);
}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 48) {}

void TJaJuNiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) {
  int32_t* const rows[] = {row0, row1, row2};
  SpreadKernel(kJarvisJudiceNinke, rows, direction_, error);
}

// ---- TSteveArcheDitherer and TBurkesDitherer ----

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(4, width, 3) {}

TMappedColor TSteveArcheDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  const TMappedColor mapped = DiffuseByKernel(lookup_, rows_, 200, kStevensonArce, direction_, red, green, blue);
  column_ += direction_;
  return mapped;
}

void TSteveArcheDitherer::NextRow() {
  TDitherEngine::NextRow();
  rows_.NextRow(column_);
}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup) : TDitherEngine(width, lookup), rows_(2, width, 2) {}

TMappedColor TBurkesDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  const TMappedColor mapped = DiffuseByKernel(lookup_, rows_, 32, kBurkes, direction_, red, green, blue);
  column_ += direction_;
  return mapped;
}

void TBurkesDitherer::NextRow() {
  TDitherEngine::NextRow();
  rows_.NextRow(column_);
}

// ---- Factory ----

std::unique_ptr<TDitherEngine> CreateDitherEngine(uint8_t kind, int width, TColorLookup& lookup) {
  switch (kind) {
    case 0: return std::make_unique<TDitherEngine>(width, lookup);
    case 1: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case 2: return std::make_unique<TStuckiDitherer>(width, lookup);
    case 3: return std::make_unique<TSierraDitherer>(width, lookup);
    case 4: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case 5: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case 6: return std::make_unique<TBurkesDitherer>(width, lookup);
    default: return nullptr;
  }
}

}  // namespace mirelo
