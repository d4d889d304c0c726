#include "png/unfilter.h"

#include <algorithm>
#include <cstdlib>

namespace mirelo {

namespace {

// Each filter comes in one copy per pixel size, so that the distance to the
// left neighbour is a constant the compiler can plan its loop around.

template <size_t S>
void UnSub(uint8_t* row, size_t n) {
  for (size_t i = S; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - S]);
}

void UnUp(uint8_t* row, const uint8_t* prev, size_t n) {
  for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
}

template <size_t S>
void UnAverage(uint8_t* row, const uint8_t* prev, size_t n) {
  const size_t lead = std::min(S, n);
  for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
  for (size_t i = S; i < n; ++i)
    row[i] = static_cast<uint8_t>(row[i] + ((static_cast<unsigned>(prev[i]) + row[i - S]) >> 1));
}

// The Paeth predictor with the distances written out: p − a = b − c,
// p − b = a − c and p − c = a + b − 2c, so no intermediate needs more than
// ten bits and the choice compiles to conditional moves.
inline uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int ab = pa <= pb ? a : b;
  const int best = std::min(pa, pb);
  return static_cast<uint8_t>(best <= pc ? ab : c);
}

template <size_t S>
void UnPaeth(uint8_t* row, const uint8_t* prev, size_t n) {
  // Without a left neighbour the predictor is the byte above.
  const size_t lead = std::min(S, n);
  for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
  for (size_t i = S; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - S], prev[i], prev[i - S]));
}

template <size_t S>
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n) {
  switch (filter) {
    case 1: UnSub<S>(row, n); break;
    case 2: UnUp(row, prev, n); break;
    case 3: UnAverage<S>(row, prev, n); break;
    case 4: UnPaeth<S>(row, prev, n); break;
    default: break;  // None, and types the standard does not define
  }
}

}  // namespace

void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n, size_t step) {
  switch (step) {
    case 1: Unfilter<1>(filter, row, prev, n); break;
    case 2: Unfilter<2>(filter, row, prev, n); break;
    case 3: Unfilter<3>(filter, row, prev, n); break;
    case 4: Unfilter<4>(filter, row, prev, n); break;
    case 6: Unfilter<6>(filter, row, prev, n); break;
    case 8: Unfilter<8>(filter, row, prev, n); break;
    default: break;  // no layout has another pixel size
  }
}

}  // namespace mirelo
