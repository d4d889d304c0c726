// Windows bitmap files (".bmp"): reading every common variant into a bitmap
// image and writing an ordinary bottom-up file with a 40-byte header.
#pragma once

#include <memory>

#include "platform/bitmap.h"
#include "platform/stream.h"

namespace mirelo {

// Reads a bitmap file that starts at the stream's position. Damaged or
// foreign data raise EInvalidGraphic ("ビットマップイメージが不正です");
// nothing is read beyond the stream and nothing is allocated that the file
// does not back.
std::shared_ptr<TBitmapImage> ReadBmpImage(TStream& stream);

// Writes the image as a bitmap file: 1, 4 and 8 bits with their colour table,
// 15 bits as plain 16-bit, 16 bits with 5-6-5 bit-field masks, 24 bits, and
// 32 bits for both 32-bit formats.
void WriteBmpImage(const TBitmapImage& image, TStream& stream);

}  // namespace mirelo
