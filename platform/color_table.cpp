/*
 * Linear search that compares squared distances, at most 3 × 255² = 195075, which fits an int.
 */
#include "platform/color_table.h"

#include <limits>

namespace mirelo {

int NearestColorIndex(std::span<const TRGBQuad> table, TColor color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (size_t i = 0; i < table.size(); ++i) {
    const int dr = table[i].red - r, dg = table[i].green - g, db = table[i].blue - b;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less, so that the first of equal entries stays; an exact match ends the search.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

}  // namespace mirelo
