/*
 * Maps pixels to palette colours one at a time and, except in the plain engine, passes the
 * difference between wanted and found colour on to pixels still to come. The kernel engines add
 * weighted errors undivided into TErrorRows, and DiffuseThroughRows divides the sum once, when its
 * pixel is reached. Offsets are multiplied by direction_, which mirrors a kernel on rows running
 * left. NextRow must follow each row, as it turns the direction and sets the slot cursor for the
 * new row.
 */
#include "gif/dither.h"

#include <algorithm>

namespace mirelo {

namespace {

using Errors = std::array<int32_t, 3>;

// The step every diffusing engine shares: each component plus the error it
// has been given (already rounded), held within 0..255, is looked up as one
// colour; `error` receives what the palette colour leaves over.
TMappedColor MapAdjusted(TColorLookup& lookup, uint8_t red, uint8_t green, uint8_t blue, const Errors& carried,
                         Errors& error) {
  // The error is measured from the clamped value: 250 plus 20 becomes 255, and if the palette
  // colour has 255 the error is 0, so the surplus 15 is dropped and cannot build up.
  const uint8_t r = ClampComponent(red + carried[0]);
  const uint8_t g = ClampComponent(green + carried[1]);
  const uint8_t b = ClampComponent(blue + carried[2]);
  const TMappedColor mapped = lookup.MapColor(r, g, b);
  error = {r - mapped.color.red, g - mapped.color.green, b - mapped.color.blue};
  return mapped;
}

// Division truncates toward zero, so a small negative error rounds to 0
// just as a small positive one does.
int32_t Rounded(int32_t sum, int32_t divisor) { return (sum + divisor / 2) / divisor; }

// One pixel of an engine that keeps its error in TErrorRows; `spread` adds
// the kernel's shares of one component's error.
template <typename Spread>
TMappedColor DiffuseThroughRows(TColorLookup& lookup, TErrorRows& rows, int cursor, int32_t divisor, uint8_t red,
                                uint8_t green, uint8_t blue, Spread spread) {
  Errors carried;
  // Slots hold weight times error, still undivided. In 32nds, an error of 10 with weight 8 stores
  // 80, read as (80 + 16) / 32 = 3; an error of -10 gives (-80 + 16) / 32 = -2.
  for (int c = 0; c < 3; ++c) carried[static_cast<size_t>(c)] = Rounded(*rows.At(0, c, cursor), divisor);
  Errors error;
  const TMappedColor mapped = MapAdjusted(lookup, red, green, blue, carried, error);
  for (int c = 0; c < 3; ++c) {
    if (error[static_cast<size_t>(c)] != 0) spread(c, error[static_cast<size_t>(c)]);
  }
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
  // The last pixel leaves one sum unwritten, which must be stored before the accumulators are
  // cleared and the cursor moves. The base class has to turn the direction before RowStartSlot
  // reads it.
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
      rows_(static_cast<size_t>(rows), std::vector<int32_t>(3 * row_size_, 0)) {}

void TErrorRows::Advance() {
  // The finished row is cleared while still in front, then rotated to the back, so its buffer is
  // reused as the new last row.
  std::fill(rows_.front().begin(), rows_.front().end(), 0);
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
}

// ---- T5by3Ditherer and its kernels ----

namespace {
// Each margin equals its kernel's farthest sideways reach, so writes at an edge need no test and
// stay out of the next component's slots. With width 10 and margin 2, column 9 is slot 11 and
// reaches slot 13, the last of 14.
constexpr int k5by3Margin = 2;
constexpr int kSteveArceMargin = 3;
constexpr int kBurkesMargin = 2;
}  // namespace

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup, int divisor)
    : TDitherEngine(width, lookup), divisor_(divisor), rows_(3, width, k5by3Margin), cursor_(k5by3Margin) {}

TMappedColor T5by3Ditherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  const TMappedColor mapped =
      DiffuseThroughRows(lookup_, rows_, cursor_, divisor_, red, green, blue, [this](int c, int32_t error) {
        // The error comes before row2 in the parameter list. cursor_ must still be at this pixel,
        // which is why it moves only after the call.
        SpreadError(rows_.At(0, c, cursor_), rows_.At(1, c, cursor_), error, rows_.At(2, c, cursor_));
      });
  cursor_ += direction_;
  column_ += direction_;
  return mapped;
}

void T5by3Ditherer::NextRow() {
  rows_.Advance();
  TDitherEngine::NextRow();
  // Taken from column_, which the base class has just set; this also brings the cursor back in
  // step after skipped columns.
  cursor_ = column_ + k5by3Margin;
}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

void TStuckiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) {
  const int d = direction_;
  // The weights add up to the divisor given in the constructor, 12 + 20 + 10 = 42, so the shares
  // together make up the whole error; changing a weight means changing the divisor too.
  row0[d] += 8 * error;
  row0[2 * d] += 4 * error;
  row1[-2 * d] += 2 * error;
  row1[-d] += 4 * error;
  row1[0] += 8 * error;
  row1[d] += 4 * error;
  row1[2 * d] += 2 * error;
  row2[-2 * d] += error;
  row2[-d] += 2 * error;
  row2[0] += 4 * error;
  row2[d] += 2 * error;
  row2[2 * d] += error;
}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 32) {}

void TSierraDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) {
  const int d = direction_;
  row0[d] += 5 * error;
  row0[2 * d] += 3 * error;
  row1[-2 * d] += 2 * error;
  row1[-d] += 4 * error;
  row1[0] += 5 * error;
  row1[d] += 4 * error;
  row1[2 * d] += 2 * error;
  row2[-d] += 2 * error;
  row2[0] += 3 * error;
  row2[d] += 2 * error;
}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 48) {}

void TJaJuNiDitherer::SpreadError(int32_t* row0, int32_t* row1, int32_t error, int32_t* row2) {
  const int d = direction_;
  row0[d] += 7 * error;
  row0[2 * d] += 5 * error;
  row1[-2 * d] += 3 * error;
  row1[-d] += 5 * error;
  row1[0] += 7 * error;
  row1[d] += 5 * error;
  row1[2 * d] += 3 * error;
  row2[-2 * d] += error;
  row2[-d] += 3 * error;
  row2[0] += 5 * error;
  row2[d] += 3 * error;
  row2[2 * d] += error;
}

// ---- TSteveArcheDitherer ----

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(4, width, kSteveArceMargin), cursor_(kSteveArceMargin) {}

TMappedColor TSteveArcheDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  const TMappedColor mapped = DiffuseThroughRows(lookup_, rows_, cursor_, 200, red, green, blue, [this](int c, int32_t e) {
    const int d = direction_;
    int32_t* row0 = rows_.At(0, c, cursor_);
    int32_t* row1 = rows_.At(1, c, cursor_);
    int32_t* row2 = rows_.At(2, c, cursor_);
    int32_t* row3 = rows_.At(3, c, cursor_);
    // Shares use even offsets in rows 0 and 2 and odd ones in rows 1 and 3, so the pixel directly
    // ahead gets nothing from this one. They sum to 32 + 84 + 50 + 34 = 200.
    row0[2 * d] += 32 * e;
    row1[-3 * d] += 12 * e;
    row1[-d] += 26 * e;
    row1[d] += 30 * e;
    row1[3 * d] += 16 * e;
    row2[-2 * d] += 12 * e;
    row2[0] += 26 * e;
    row2[2 * d] += 12 * e;
    row3[-3 * d] += 5 * e;
    row3[-d] += 12 * e;
    row3[d] += 12 * e;
    row3[3 * d] += 5 * e;
  });
  cursor_ += direction_;
  column_ += direction_;
  return mapped;
}

void TSteveArcheDitherer::NextRow() {
  rows_.Advance();
  TDitherEngine::NextRow();
  cursor_ = column_ + kSteveArceMargin;
}

// ---- TBurkesDitherer ----

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup), rows_(2, width, kBurkesMargin), cursor_(kBurkesMargin) {}

TMappedColor TBurkesDitherer::DitherPixel(uint8_t red, uint8_t green, uint8_t blue) {
  const TMappedColor mapped = DiffuseThroughRows(lookup_, rows_, cursor_, 32, red, green, blue, [this](int c, int32_t e) {
    const int d = direction_;
    int32_t* row0 = rows_.At(0, c, cursor_);
    int32_t* row1 = rows_.At(1, c, cursor_);
    // Shares of 12 ahead and 20 below make the divisor 32.
    row0[d] += 8 * e;
    row0[2 * d] += 4 * e;
    row1[-2 * d] += 2 * e;
    row1[-d] += 4 * e;
    row1[0] += 8 * e;
    row1[d] += 4 * e;
    row1[2 * d] += 2 * e;
  });
  cursor_ += direction_;
  column_ += direction_;
  return mapped;
}

void TBurkesDitherer::NextRow() {
  rows_.Advance();
  TDitherEngine::NextRow();
  cursor_ = column_ + kBurkesMargin;
}

// ---- Factory ----

std::unique_ptr<TDitherEngine> CreateDitherEngine(uint8_t kind, int width, TColorLookup& lookup) {
  // Each engine keeps a reference to the lookup, which must therefore outlive it. Callers have to
  // expect null for an unknown kind.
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
