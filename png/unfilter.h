// Reversing the row filters of the reader (PNG, Filter method 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelo {

// Reconstructs `n` bytes of `row` in place from their filtered form, with
// `prev` the reconstructed previous row (zeros before the first row of an
// image or pass) and `step` bytes per complete pixel (at least 1). Filter
// types other than 1 (Sub) to 4 (Paeth) leave the row as it is.
void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n, size_t step);

}  // namespace mirelo
