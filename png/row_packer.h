// Packs image rows of the picture buffer into PNG rows (PNG, Scanline
// serialization): samples in PNG order, red before blue, 16-bit samples
// most significant byte first.
#pragma once

#include <array>
#include <cstdint>

namespace mirelo {

class TChunkIHDR;

class TRowPacker {
 public:
  // `encode_levels` maps the colour samples of RGB images on the way out;
  // both must outlive the packer. The header must have a picture of a
  // writable layout.
  TRowPacker(const TChunkIHDR& header, const std::array<uint8_t, 256>& encode_levels);

  // Packs pixels first, first + step, … (count of them) of image row y,
  // counted from the top, into `out`, which takes the packed row.
  void Pack(uint32_t y, uint32_t first, uint32_t step, uint32_t count, uint8_t* out) const;

 private:
  void PackIndexed(const uint8_t* row, const uint8_t* alpha, uint32_t first, uint32_t step, uint32_t count,
                   uint8_t* out) const;
  void PackColor(const uint8_t* row, const uint8_t* alpha, uint32_t first, uint32_t step, uint32_t count,
                 uint8_t* out) const;

  const TChunkIHDR& header_;
  const std::array<uint8_t, 256>& levels_;
  bool identity_levels_;
};

}  // namespace mirelo
