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
//
// Uncompressed rows that the image can keep as stored (1, 4, 8 and 24 bits,
// 16 bits as 5-5-5 or 5-6-5, 32 bits as blue-green-red-unused) are not read
// but mapped when the stream offers a mapping of its file (a file stream of
// a file this process may lease) and there are at least `map_from` bytes of
// them (below the default, reading them costs less than setting up and
// tearing down a mapping); everything else is read.
constexpr uint64_t kBmpMappingThreshold = 64 * 1024;
std::shared_ptr<TBitmapImage> ReadBmpImage(TStream& stream, uint64_t map_from = kBmpMappingThreshold);

// Writes the image as a bitmap file: 1, 4 and 8 bits with their colour table,
// 15 bits as plain 16-bit, 16 bits with 5-6-5 bit-field masks, 24 bits, and
// 32 bits for both 32-bit formats.
void WriteBmpImage(const TBitmapImage& image, TStream& stream);

}  // namespace mirelo
