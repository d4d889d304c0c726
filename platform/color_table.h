// Colour tables: the one shape in which the program keeps the colours of a
// paletted picture. A bitmap's colour table, a logical palette, a GIF colour
// map, the colour lookups of the GIF reduction and the PNG picture all hold a
// TColorTable.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/color.h"

namespace mirelo {

// Colours in index order, each blue, green, red and a fourth byte of 0 (the
// order of a bitmap file's colour table and of 32-bit pixels).
using TColorTable = std::vector<TRGBQuad>;

// The most entries a table of 8-bit indices can use: every table a codec
// keeps is at most this long.
inline constexpr size_t kMaxColorTableEntries = 256;

// Entry `index`, or black beyond the end of the table.
inline TRGBQuad ColorEntry(std::span<const TRGBQuad> table, size_t index) {
  return index < table.size() ? table[index] : TRGBQuad{};
}

// The first `count` entries (all of them when the table is shorter).
inline TColorTable FirstEntries(std::span<const TRGBQuad> table, size_t count) {
  return TColorTable(table.begin(),
                     table.begin() + static_cast<std::ptrdiff_t>(count < table.size() ? count : table.size()));
}

// Index of the entry closest to the colour (squared distance in RGB, the
// first of equally close entries wins). The table must not be empty.
int NearestColorIndex(std::span<const TRGBQuad> table, TColor color);

}  // namespace mirelo
