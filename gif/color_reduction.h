// Colour reduction of true-colour bitmaps to at most 256 colours.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/palette.h"

namespace mirelo {

// A new bitmap holding `source` reduced with the given method (0 … 9; 10 and
// above give an empty bitmap), dither kind (0 … 6) and depth; the custom
// palette serves method 9. Reading the source converts it in place to 24
// bits per pixel.
std::unique_ptr<TBitmap> ReduceColors(TBitmap& source, uint8_t method, uint8_t dither_kind, int32_t reduction_depth,
                                      PaletteHandle custom_palette);

}  // namespace mirelo
