// The codec settings a conversion writes with. The window sets none of them:
// each default is the codec's own default, so a conversion that leaves them
// alone writes exactly the window's bytes. The command-line converter sets
// them from its options.
#pragma once

#include <cstdint>

#include "gif/model/gif_image.h"
#include "jpeg/jpeg_image.h"
#include "platform/palette.h"
#include "png/png_object.h"

namespace mirelo {

struct JpegEncoderSettings {
  int quality = TJPEGDefaults{}.compression_quality;  // 1 … 100
  bool progressive = TJPEGDefaults{}.progressive_encoding;
};

struct PngEncoderSettings {
  TFilterSet filters = kDefaultFilterChoice;       // more than one: the writer chooses per row
  uint8_t zlib_level = kDefaultZlibLevel;          // 0 … 9
  uint8_t interlace_kind = kDefaultInterlaceKind;  // 0 none, 1 Adam7
};

struct GifEncoderSettings {
  uint8_t reduction_method = gif_defaults::kReductionMethod;  // 0 … 9, see ReductionPalette
  int32_t reduction_depth = gif_defaults::kReductionDepth;    // method 7: 2^depth colours
  uint8_t dither_kind = gif_defaults::kDitherKind;            // 0 … 6, see CreateDitherEngine
  PaletteHandle custom_palette;                               // method 9's colours
  // The import keeps the colour table of a 1-, 4- or 8-bit picture and
  // reduces only the others. A reduction the user asked for by name should
  // reach every picture: with this set, such a picture is first expanded to
  // 24 bits (a copy; the source stays as it is).
  bool reduce_paletted = false;
};

struct EncoderSettings {
  JpegEncoderSettings jpeg;
  PngEncoderSettings png;
  GifEncoderSettings gif;
};

}  // namespace mirelo
