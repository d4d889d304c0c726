// What a picture file will take in memory once decoded, read from its header
// without decoding it: Windows bitmap (file and information header), PNG
// (IHDR), JPEG (the frame header, and the first scan header to see whether
// the whole picture's coefficients are buffered) and GIF (the logical screen
// and every image descriptor).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace mirelo {

struct PictureProbe {
  uint64_t width = 0;  // of the picture (GIF: the logical screen)
  uint64_t height = 0;
  // The decoder's buffers for it: the pixels in the form it keeps them, and
  // whatever else it holds for the whole picture at once (PNG alpha and
  // 16-bit planes, libjpeg's coefficients of a progressive file, every GIF
  // frame).
  uint64_t decoded_bytes = 0;
};

// Sizes from headers saturate instead of wrapping round: a hostile header
// may claim 2^32 × 2^32 pixels.
inline uint64_t SizeProduct(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}
inline uint64_t SizeSum(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// Reads the header of a file of the format named by `extension` ("bmp",
// "png", "jpg", "jpeg", "gif"). Nothing when the format is another or the
// header cannot be read; the decoder then reports what is wrong.
std::optional<PictureProbe> ProbePicture(std::span<const uint8_t> file, const std::string& extension);

// The kind of picture the bytes start like, as the extension the loader
// knows it by ("bmp", "jpg", "png", "gif"), for data without a file name
// (a picture on standard input); "" for anything else.
std::string PictureKindOf(std::span<const uint8_t> file);

}  // namespace mirelo
