// Converting unfiltered PNG rows into the picture buffer (PNG, Scanline
// serialization): samples into blue, green, red or packed indices, alpha
// into the alpha plane, the low bytes of 16-bit samples into their plane.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mirelo {

class TChunkIHDR;

class TRowUnpacker {
 public:
  // Writes into the header's picture buffer, which must exist and have a
  // standard layout; `decode_levels` maps colour samples of RGB images on
  // the way in. Both must outlive the unpacker.
  TRowUnpacker(TChunkIHDR& header, const std::array<uint8_t, 256>& decode_levels);

  // Converts `count` pixels of the PNG row `src` into image row y, counted
  // from the top, at columns first, first + step, …
  void Unpack(const uint8_t* src, uint32_t y, uint32_t first, uint32_t step, uint32_t count) const;

 private:
  void UnpackIndexed(const uint8_t* src, uint8_t* out, uint32_t first, uint32_t step, uint32_t count) const;
  void UnpackGrey16(const uint8_t* src, uint8_t* out, uint8_t* low, uint32_t first, uint32_t step,
                    uint32_t count) const;
  void UnpackGreyAlpha(const uint8_t* src, uint8_t* out, uint8_t* low, uint8_t* alpha, uint32_t first, uint32_t step,
                       uint32_t count) const;
  void UnpackColor(const uint8_t* src, uint8_t* out, uint8_t* low, uint8_t* alpha, uint32_t first, uint32_t step,
                   uint32_t count) const;

  uint8_t* rows_;  // the bottom image row first
  size_t stride_;
  uint32_t width_;
  uint32_t height_;
  uint8_t* alpha_;
  uint8_t* low_;
  uint8_t color_type_;
  uint8_t depth_;
  int picture_bits_;
  const std::array<uint8_t, 256>& levels_;
  bool identity_levels_;
  // A packed byte of four 2-bit samples as the two bytes of four 4-bit
  // picture pixels.
  std::array<std::array<uint8_t, 2>, 256> widen_{};
};

// The 4-bit palette index that stands for a 2-bit sample: its own value for
// palette images, and for grey the entry of the 16-level grey palette with
// the same level (v × 85 = 5v × 17).
constexpr unsigned WidenTwoBitSample(unsigned v, uint8_t color_type) { return color_type == 0 ? v * 5 : v; }

}  // namespace mirelo
