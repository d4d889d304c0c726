// Reads PNG files with libpng, the outside reference decoder that the tests
// check our PNG codec against and the benchmarks measure it against. Every
// use of libpng in tests/ and bench/ goes through here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mirelo::testing {

// What libpng is asked to do with the samples of a file.
enum class LibpngSamples {
  kAsStored,  // rows exactly as the file stores them (after de-interlacing)
  kExpanded,  // palette images expanded to RGB, depths below 8 widened to one byte per sample
};

// The rows libpng delivers.
struct LibpngRows {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 0;
  int bit_depth = 0;   // of the delivered samples
  int color_type = 0;  // of the file
  int interlace = 0;   // of the file
  size_t row_bytes = 0;
  std::unique_ptr<uint8_t[]> pixels;  // rows top-down, row_bytes each

  const uint8_t* Row(uint32_t y) const { return pixels.get() + static_cast<size_t>(y) * row_bytes; }
};

// Decodes a whole file through libpng's row interface; throws
// std::runtime_error carrying libpng's message when it cannot.
LibpngRows DecodeWithLibpng(std::span<const uint8_t> file, LibpngSamples samples);

// Samples as libpng delivers them without colour conversion: palette images
// expanded to RGB, packed depths widened to one byte per sample, 16-bit
// samples as numbers.
struct SampleImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 0;
  int bit_depth = 0;  // 8 or 16
  int color_type = 0;
  int interlace = 0;
  std::vector<uint16_t> samples;  // rows top-down, `channels` per pixel

  const uint16_t* Pixel(uint32_t x, uint32_t y) const {
    return samples.data() + (static_cast<size_t>(y) * width + x) * static_cast<size_t>(channels);
  }
};
SampleImage ReadSamplesWithLibpng(const std::vector<uint8_t>& file);

// The picture as it is shown: 8-bit RGBA through libpng's simplified
// interface, which applies the file's gamma and transparency.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down, 4 bytes per pixel

  const uint8_t* Pixel(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Decodes to 8-bit RGBA; fails the calling test through an exception
// carrying libpng's message when the file cannot be read.
RgbaImage ReadPngWithLibpng(const std::string& path);
RgbaImage ReadPngWithLibpng(const std::vector<uint8_t>& bytes);

}  // namespace mirelo::testing
