// A bitmap as the bytes of a JPEG file, written by TJPEGImage.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace mirelo::testing {

inline std::vector<uint8_t> EncodeJpeg(TBitmap& bitmap, bool grayscale = false) {
  TJPEGImage jpeg;
  jpeg.SetGrayscale(grayscale);
  jpeg.Assign(&bitmap);
  TMemoryStream stream;
  jpeg.SaveToStream(stream);
  return {stream.Bytes().begin(), stream.Bytes().end()};
}

}  // namespace mirelo::testing
