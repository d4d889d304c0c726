/*
 * Maps pixels to palette colours and passes the error of each choice on to pixels still to come.
 * The base engine holds direction and column; the diffusing engines add a cursor into their error
 * storage that moves with the column. Floyd–Steinberg keeps one row and running accumulators,
 * while the other kernels are tables run by one shared engine over several rows of undivided sums.
 */
#include "gif/colour/dither.h"

#include <algorithm>
#include <cstdlib>
#include <span>

namespace mirelo {

namespace {

using Errors = TComponentErrors;

// Division truncates toward zero, so a small negative error rounds to 0
// just as a small positive one does.
int32_t Rounded(int32_t sum, int32_t divisor) { return (sum + divisor / 2) / divisor; }

// The kernels, a line per row: {rows below, columns ahead (negative: behind),
// weight}.
constexpr TKernelTap kStucki[] = {
    {0, 1, 8},  {0, 2, 4},                                    //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},  //
    {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1},
};
constexpr TKernelTap kSierra[] = {
    {0, 1, 5},  {0, 2, 3},                                    //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},  //
    {2, -1, 2}, {2, 0, 3},  {2, 1, 2},
};
constexpr TKernelTap kJarvisJudiceNinke[] = {
    {0, 1, 7},  {0, 2, 5},                                    //
    {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},  //
    {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1},
};
// In each tap, row plus columns ahead is even, so the error stays on one colour of a checkerboard:
// the direct neighbour gets nothing.
constexpr TKernelTap kStevensonArce[] = {
    {0, 2, 32},                                        //
    {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},  //
    {2, -2, 12}, {2, 0, 26},  {2, 2, 12},              //
    {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5},
};
constexpr TKernelTap kBurkes[] = {
    {0, 1, 8},  {0, 2, 4},  //
    {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
};

constexpr TDitherKernel kStuckiKernel{kStucki, 42};
constexpr TDitherKernel kSierraKernel{kSierra, 32};
constexpr TDitherKernel kJarvisJudiceNinkeKernel{kJarvisJudiceNinke, 48};
constexpr TDitherKernel kStevensonArceKernel{kStevensonArce, 200};
constexpr TDitherKernel kBurkesKernel{kBurkes, 32};

// The whole error is passed on: the weights sum to the divisor.
constexpr bool Balanced(const TDitherKernel& kernel) {
  // Stucki gives 12 + 20 + 10 = 42. A smaller sum would lose part of the error, a larger one would
  // amplify it.
  int32_t sum = 0;
  for (const TKernelTap& tap : kernel.taps) sum += tap.weight;
  return sum == kernel.divisor;
}
static_assert(Balanced(kStuckiKernel) && Balanced(kSierraKernel) && Balanced(kJarvisJudiceNinkeKernel) &&
              Balanced(kStevensonArceKernel) && Balanced(kBurkesKernel));

// The rows a kernel reaches (the current one included) and the columns it
// reaches on either side.
int KernelRows(std::span<const TKernelTap> taps) {
  // Stevenson–Arce reaches row 3 and needs 4 rows, exactly TErrorRows::kMaxRows; a deeper kernel
  // needs that limit raised too.
  int rows = 1;
  for (const TKernelTap& tap : taps) rows = std::max(rows, tap.row + 1);
  return rows;
}
int KernelMargin(std::span<const TKernelTap> taps) {
  int margin = 0;
  for (const TKernelTap& tap : taps) margin = std::max(margin, std::abs(tap.ahead));
  return margin;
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
  // Flipped first because the start column follows the new direction: with width 10, row 0 runs
  // from 0 to 9 and row 1 starts at 9.
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

// ---- TFloydSteinbergDitherer ----

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), slots_(static_cast<size_t>(width) + 2, Errors{}) {}

void TFloydSteinbergDitherer::NextRow() {
  // The last pixel leaves one share unsaved, for the slot the cursor has just reached, so it is
  // stored before the reset and the cursor's jump. With width 4, a rightward row fills slots 0 to
  // 3 pixel by pixel and slot 4 here.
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
    const int32_t e = error[static_cast<size_t>(c)];
    if (e == 0) continue;
    for (size_t r = 0; r < rows_.size(); ++r) rows[r] = AtCursor(static_cast<int>(r), c);
    // Shares stay undivided until a pixel reads its slot, so spreading loses nothing to rounding.
    // Direction mirrors the kernel: on a leftward row an error of 10 through {1, -2, 2} adds 20
    // one row down and two columns to the right.
    for (const TKernelTap& tap : kernel) rows[static_cast<size_t>(tap.row)][tap.ahead * direction] += tap.weight * e;
  }
}

void TErrorRows::NextRow(int column) {
  // Cleared before the rotation makes it the last row; otherwise its used sums would be spent
  // again when it came round.
  std::fill(rows_.front().begin(), rows_.front().end(), 0);
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  cursor_ = column + margin_;
}

// ---- TKernelDitherer and its kernels ----

TKernelDitherer::TKernelDitherer(int width, TColorLookup& lookup, const TDitherKernel& kernel)
    : TDitherEngine(width, lookup), kernel_(kernel), rows_(KernelRows(kernel.taps), width, KernelMargin(kernel.taps)) {}

TMappedColor TKernelDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  Errors carried;
  // With divisor 42, a sum of 21 becomes 1, while sums from -62 to 20 become 0.
  for (int c = 0; c < 3; ++c) carried[static_cast<size_t>(c)] = Rounded(*rows_.AtCursor(0, c), kernel_.divisor);
  Errors error;
  // The error is measured from the clamped value: 250 plus a carried 20 is looked up as 255, and a
  // palette value of 255 then leaves 0, not 15.
  const TMappedColor mapped = MapAdjusted(lookup_, red, green, blue, carried, error);
  // Spreading comes before the step because taps count from the current pixel's slot.
  rows_.Spread(kernel_.taps, direction_, error);
  rows_.Step(direction_);
  column_ += direction_;
  return mapped;
}

void TKernelDitherer::NextRow() {
  TDitherEngine::NextRow();
  rows_.NextRow(column_);
}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup) : TKernelDitherer(width, lookup, kStuckiKernel) {}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup) : TKernelDitherer(width, lookup, kSierraKernel) {}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, kJarvisJudiceNinkeKernel) {}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TKernelDitherer(width, lookup, kStevensonArceKernel) {}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup) : TKernelDitherer(width, lookup, kBurkesKernel) {}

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
    // ReduceWith uses the engine without a null test and relies on its own check against
    // kLastDitherKind, so a new kind needs both a case here and a higher limit there.
    default: return nullptr;
  }
}

}  // namespace mirelo
