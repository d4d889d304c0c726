// The libjpeg calls behind TJPEGImage. libjpeg reports errors through a
// longjmp out of its error handler; these functions catch that jump in a
// frame without C++ objects and return libjpeg's message code instead, so
// that the exception is raised in our own frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace mirelo::jpeg {

struct CompressSettings {
  int quality = 90;  // 1 … 100; other values are held to that range by libjpeg
  bool grayscale = false;
  bool progressive = false;  // libjpeg's simple progression script instead of one baseline scan
};

// Supplies the rows to compress, top first, as blue-green-red bytes.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Must not throw: it runs between libjpeg calls.
  virtual const uint8_t* Row(int y) noexcept = 0;
};

// Takes the compressed bytes piece by piece as libjpeg hands them out.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Must not throw: it runs between libjpeg calls. False stops the
  // compression with libjpeg's write error (JERR_FILE_WRITE).
  virtual bool Write(const uint8_t* bytes, size_t count) noexcept = 0;
};

// Compresses width × height rows into a complete JFIF file, written to
// `out` as it is produced. Returns 0, or libjpeg's message code on failure.
int Compress(int width, int height, RowSource& rows, const CompressSettings& settings, ByteSink& out);

struct DecodeSettings {
  bool smoothing = true;          // fancy upsampling
  bool quantize_colours = false;  // reduce colour files to 236 colours too (palette displays)
};

// Decodes a JFIF file: colour files (CMYK and YCCK ones too, turned into
// light) into a 24-bit image, grayscale files (and every other colour file
// when quantising) into an 8-bit image with libjpeg's palette of
// at most 236 colours. Returns 0 and sets `image`, or libjpeg's message code;
// a picture too large to hold raises EOutOfMemory. `ended_early` tells
// whether the data ended before the picture did: libjpeg then still gives a
// picture, with what was missing filled in.
int Decode(const std::vector<uint8_t>& data, const DecodeSettings& settings, std::shared_ptr<TBitmapImage>& image,
           bool& ended_early);

}  // namespace mirelo::jpeg
