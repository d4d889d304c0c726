// Every pixel's colour of a bitmap, top row first, for tests that compare
// whole pictures.
#pragma once

#include <vector>

#include "platform/bitmap.h"

namespace mirelo::testing {

inline std::vector<TColor> PixelsOf(const TBitmap& bitmap) {
  std::vector<TColor> pixels;
  pixels.reserve(static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.GetPixel(x, y));
  return pixels;
}

}  // namespace mirelo::testing
