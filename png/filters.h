// Row filters of the writer (PNG, Filter method 0): the five candidates and
// the choice among the enabled ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mirelo {

enum class TFilterType : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

inline constexpr int kFilterTypeCount = 5;

// A set of filter types, one bit per type (bit n = type n).
class TFilterSet {
 public:
  constexpr TFilterSet() = default;
  constexpr TFilterSet(std::initializer_list<TFilterType> types) {
    for (TFilterType t : types) bits_ = static_cast<uint8_t>(bits_ | Bit(t));
  }
  static constexpr TFilterSet FromBits(uint8_t bits) {
    TFilterSet set;
    set.bits_ = static_cast<uint8_t>(bits & 0x1F);
    return set;
  }
  static constexpr TFilterSet All() { return FromBits(0x1F); }

  constexpr uint8_t Bits() const { return bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool Contains(TFilterType t) const { return (bits_ & Bit(t)) != 0; }
  // True when the set holds exactly one type.
  constexpr bool Single() const { return bits_ != 0 && (bits_ & (bits_ - 1)) == 0; }
  friend constexpr bool operator==(TFilterSet, TFilterSet) = default;

 private:
  static constexpr uint8_t Bit(TFilterType t) { return static_cast<uint8_t>(1u << static_cast<unsigned>(t)); }
  uint8_t bits_ = 0;
};

// The Paeth predictor of the PNG standard.
constexpr uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Filters `n` bytes of row `cur` against the unfiltered previous row `prev`
// (zeros before the first row) with `step` bytes per pixel into `out`.
void FilterRow(TFilterType type, const uint8_t* cur, const uint8_t* prev, size_t n, size_t step, uint8_t* out);

// Positions k from 2 to n − 1 whose byte equals one of the two bytes before
// it: the measure by which the writer compares candidates.
size_t CountRepetitions(const uint8_t* row, size_t n);

// Chooses and computes the filter of each row from the enabled types: a
// single enabled type is always used; among several, the candidate with the
// most repetitions wins (ties to the lower type, None when no candidate
// repeats anything). A single type is filtered straight into the output;
// with several, candidate buffers exist for the enabled types only and are
// reused from row to row.
class TRowFilter {
 public:
  TRowFilter(TFilterSet choice, size_t max_row_bytes);

  // Filters `row_bytes` bytes of `cur` against the unfiltered previous row
  // `prev` into `out` and returns the filter type chosen.
  TFilterType Filter(const uint8_t* cur, const uint8_t* prev, size_t row_bytes, size_t step, uint8_t* out);

 private:
  TFilterSet choice_;
  std::array<std::vector<uint8_t>, kFilterTypeCount> candidates_;
};

}  // namespace mirelo
