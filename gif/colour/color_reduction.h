// Colour reduction of true-colour pictures to at most 256 colours: the
// palette of a reduction method, and the mapping of every pixel to an entry
// of it (with or without dithering), written row by row wherever the caller
// wants the indices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "gif/colour/dib.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace mirelo {

// The palette of reduction method 1 … 9 for the picture behind `reader`
// (24-bit rows): the display's default palette, the halftone palette, four
// greys, black and white, 256 greys, the 216-colour cube, an adaptive
// palette of 2^depth colours (depth held to 0 … 8) or of 256 with the static
// colours, or the custom palette's first 256 colours. Null for methods
// without one (0, above 9, and 9 without a custom palette).
PaletteHandle ReductionPalette(TDIBReader& reader, uint8_t method, int32_t reduction_depth,
                               const PaletteHandle& custom_palette);

// Receives row y of the indices (counted from the top) and returns where its
// width bytes go.
using TIndexRows = std::function<uint8_t*(int y)>;

// Maps every pixel behind `reader` to an index of `palette` with the lookup
// of `method` and dither kind 0 … 6, asking `rows` for each row once, in
// order from the top. False, with no row asked for, when the reduction
// cannot run: a dither kind above 6, or no colours to choose from.
bool ReduceRows(TDIBReader& reader, uint8_t method, uint8_t dither_kind, const PaletteHandle& palette,
                const TIndexRows& rows);

// A new bitmap holding `source` reduced with the given method (0 … 9; 10 and
// above give an empty bitmap), dither kind (0 … 6) and depth; the custom
// palette serves method 9. Method 0 gives a 24-bit copy, the others an 8-bit
// bitmap whose colour table is the palette padded with black to 256 entries
// (empty when the reduction cannot run). The source is read, never changed.
std::unique_ptr<TBitmap> ReduceColors(TBitmap& source, uint8_t method, uint8_t dither_kind, int32_t reduction_depth,
                                      PaletteHandle custom_palette);

}  // namespace mirelo
