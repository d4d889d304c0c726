// Small bitmaps and lookups shared by the colour-reduction tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "gif/colour/color_lookup.h"
#include "platform/bitmap.h"

namespace mirelo::testing {

// A colour-table entry written red, green, blue.
constexpr TRGBQuad Rgb(uint8_t red, uint8_t green, uint8_t blue) { return TRGBQuad::FromRGB(red, green, blue); }

// A bitmap of the given format whose pixels are `colors`, row by row from
// the top.
inline std::unique_ptr<TBitmap> MakeBitmap(int width, int height, std::initializer_list<TColor> colors,
                                           TPixelFormat format = TPixelFormat::pf24bit) {
  auto bitmap = std::make_unique<TBitmap>(width, height, format);
  auto it = colors.begin();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, *it++);
  return bitmap;
}

// The indices of an 8-bit bitmap, row by row from the top.
inline std::vector<int> Indices(const TBitmap& bitmap) {
  std::vector<int> indices;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) indices.push_back(bitmap.ScanLine(y)[x]);
  return indices;
}

}  // namespace mirelo::testing
