/*
 * Turns raw image rows into filtered bytes for compression, reporting the filter used so that the
 * caller can record it. With one enabled type the result goes straight to the output; otherwise
 * each enabled type is scored by its repeated bytes and the winner is copied out. Differences wrap
 * modulo 256, and neighbours are read from unfiltered rows, so the output must not overlap them.
 */
#include "png/filters.h"

#include <algorithm>

namespace mirelo {

void FilterRow(TFilterType type, const uint8_t* cur, const uint8_t* prev, size_t n, size_t step, uint8_t* out) {
  const size_t lead = step < n ? step : n;  // bytes without a left neighbour
  switch (type) {
    case TFilterType::None:
      for (size_t i = 0; i < n; ++i) out[i] = cur[i];
      break;
    case TFilterType::Sub:
      for (size_t i = 0; i < lead; ++i) out[i] = cur[i];
      for (size_t i = lead; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - cur[i - step]);
      break;
    case TFilterType::Up:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - prev[i]);
      break;
    case TFilterType::Average:
      for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(cur[i] - (prev[i] >> 1));
      // The sum is formed in unsigned before halving, so it keeps its ninth bit: 255 and 255
      // average to 255, not 127.
      for (size_t i = lead; i < n; ++i)
        out[i] = static_cast<uint8_t>(cur[i] - ((static_cast<unsigned>(prev[i]) + cur[i - step]) >> 1));
      break;
    case TFilterType::Paeth:
      // With left and upper left 0 the predictor returns prev[i], so these bytes come out as under
      // Up.
      for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(cur[i] - PaethPredictor(0, prev[i], 0));
      for (size_t i = lead; i < n; ++i)
        out[i] = static_cast<uint8_t>(cur[i] - PaethPredictor(cur[i - step], prev[i], prev[i - step]));
      break;
  }
}

size_t CountRepetitions(const uint8_t* row, size_t n) {
  size_t count = 0;
  // Bytes 5 5 5 7 5 count 2, at k = 2 and k = 4; rows under three bytes count 0.
  for (size_t k = 2; k < n; ++k) count += (row[k] == row[k - 1] || row[k] == row[k - 2]) ? 1 : 0;
  return count;
}

TRowFilter::TRowFilter(TFilterSet choice, size_t max_row_bytes) : choice_(choice) {
  if (choice_.Single()) return;
  for (int t = 1; t < kFilterTypeCount; ++t)
    if (choice_.Contains(static_cast<TFilterType>(t))) candidates_[static_cast<size_t>(t)].resize(max_row_bytes);
}

TFilterType TRowFilter::Filter(const uint8_t* cur, const uint8_t* prev, size_t row_bytes, size_t step, uint8_t* out) {
  TFilterType chosen = TFilterType::None;
  if (choice_.Single()) {
    while (!choice_.Contains(chosen)) chosen = static_cast<TFilterType>(static_cast<int>(chosen) + 1);
    FilterRow(chosen, cur, prev, row_bytes, step, out);
    return chosen;
  }
  const uint8_t* best = cur;  // None: the unfiltered row itself
  size_t best_count = 0;
  for (int t = 0; t < kFilterTypeCount && !choice_.Empty(); ++t) {
    const auto type = static_cast<TFilterType>(t);
    if (!choice_.Contains(type)) continue;
    const uint8_t* bytes = cur;
    if (type != TFilterType::None) {
      uint8_t* candidate = candidates_[static_cast<size_t>(t)].data();
      FilterRow(type, cur, prev, row_bytes, step, candidate);
      bytes = candidate;
    }
    const size_t count = CountRepetitions(bytes, row_bytes);
    // Starting from 0, a row without repetitions stays None even when None is not enabled.
    if (count > best_count) {
      best_count = count;
      chosen = type;
      best = bytes;
    }
  }
  std::copy_n(best, row_bytes, out);
  return chosen;
}

}  // namespace mirelo
