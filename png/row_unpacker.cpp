#include "png/row_unpacker.h"

#include <bit>
#include <cstring>

#include "platform/pixel_rows.h"
#include "png/chunk_ihdr.h"
#include "png/row_layout.h"

namespace mirelo {

namespace {

// Red, green, blue to blue, green, red for `count` pixels. Four pixels at a
// time as three 32-bit words, so that the picture (fresh memory, slow on
// first touch) takes word stores instead of byte stores.
void SwapRedAndBlue(const uint8_t* src, uint8_t* out, uint32_t count) {
  uint32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= count; x += 4, src += 12, out += 12) {
      uint32_t w0, w1, w2;  // R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3, low byte first
      std::memcpy(&w0, src, 4);
      std::memcpy(&w1, src + 4, 4);
      std::memcpy(&w2, src + 8, 4);
      const uint32_t o0 = ((w0 >> 16) & 0xFFu) | (w0 & 0xFF00u) | ((w0 & 0xFFu) << 16) | ((w1 << 16) & 0xFF000000u);
      const uint32_t o1 = (w1 & 0xFFu) | ((w0 >> 16) & 0xFF00u) | ((w2 & 0xFFu) << 16) | (w1 & 0xFF000000u);
      const uint32_t o2 = ((w1 >> 16) & 0xFFu) | ((w2 >> 16) & 0xFF00u) | (w2 & 0xFF0000u) | ((w2 << 16) & 0xFF000000u);
      std::memcpy(out, &o0, 4);
      std::memcpy(out + 4, &o1, 4);
      std::memcpy(out + 8, &o2, 4);
    }
  }
  for (; x < count; ++x, src += 3, out += 3) {
    out[0] = src[2];
    out[1] = src[1];
    out[2] = src[0];
  }
}

}  // namespace

TRowUnpacker::TRowUnpacker(TChunkIHDR& header, const std::array<uint8_t, 256>& decode_levels)
    : rows_(header.PictureBits()),
      stride_(header.RowStride()),
      width_(header.Width),
      height_(header.Height),
      alpha_(header.AlphaPlane()),
      low_(header.LowBytePlane()),
      color_type_(header.ColorType),
      depth_(header.BitDepth),
      picture_bits_(header.PictureInfo.bmiHeader.biBitCount),
      levels_(decode_levels),
      identity_levels_(IsIdentityLevels(decode_levels)) {
  if (depth_ != 2) return;
  for (unsigned b = 0; b < 256; ++b) {
    unsigned nibbles[4];
    for (unsigned k = 0; k < 4; ++k) nibbles[k] = WidenTwoBitSample((b >> (6 - 2 * k)) & 3u, color_type_);
    widen_[b] = {static_cast<uint8_t>((nibbles[0] << 4) | nibbles[1]),
                 static_cast<uint8_t>((nibbles[2] << 4) | nibbles[3])};
  }
}

void TRowUnpacker::Unpack(const uint8_t* src, uint32_t y, uint32_t first, uint32_t step, uint32_t count) const {
  // The picture runs bottom-up, the alpha plane top-down.
  const size_t row_offset = static_cast<size_t>(height_ - 1 - y) * stride_;
  uint8_t* out = rows_ + row_offset;
  uint8_t* low = low_ != nullptr ? low_ + row_offset : nullptr;
  uint8_t* alpha = alpha_ != nullptr ? alpha_ + static_cast<size_t>(y) * width_ : nullptr;
  switch (color_type_) {
    case 0:
      if (depth_ == 16)
        UnpackGrey16(src, out, low, first, step, count);
      else
        UnpackIndexed(src, out, first, step, count);
      break;
    case 3: UnpackIndexed(src, out, first, step, count); break;
    case 4: UnpackGreyAlpha(src, out, low, alpha, first, step, count); break;
    default: UnpackColor(src, out, low, alpha, first, step, count); break;
  }
}

// Grey and palette samples of 1, 2, 4 and 8 bits: the picture holds them as
// they are (2 bits widened to 4), packed most significant bits first.
void TRowUnpacker::UnpackIndexed(const uint8_t* src, uint8_t* out, uint32_t first, uint32_t step,
                                 uint32_t count) const {
  if (first == 0 && step == 1) {
    if (depth_ != 2) {
      // The PNG packing is the picture's: one copy, the padding bits of the
      // last byte included (they stand for no pixel).
      std::memcpy(out, src, (static_cast<size_t>(count) * depth_ + 7) / 8);
      return;
    }
    const size_t packed = (static_cast<size_t>(count) + 3) / 4;
    for (size_t i = 0; i < packed; ++i) {
      out[2 * i] = widen_[src[i]][0];
      out[2 * i + 1] = widen_[src[i]][1];
    }
    return;
  }
  // Adam7 passes place each sample at its own column.
  for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
    unsigned v = PackedIndex(src, static_cast<int>(i), depth_);
    if (depth_ == 2) v = WidenTwoBitSample(v, color_type_);
    SetPackedIndex(out, static_cast<int>(x), picture_bits_, v);
  }
}

void TRowUnpacker::UnpackGrey16(const uint8_t* src, uint8_t* out, uint8_t* low, uint32_t first, uint32_t step,
                                uint32_t count) const {
  for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
    out[x] = src[2 * i];
    low[x] = src[2 * i + 1];
  }
}

void TRowUnpacker::UnpackGreyAlpha(const uint8_t* src, uint8_t* out, uint8_t* low, uint8_t* alpha, uint32_t first,
                                   uint32_t step, uint32_t count) const {
  if (depth_ == 8) {
    for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
      out[x] = src[2 * i];
      alpha[x] = src[2 * i + 1];
    }
    return;
  }
  // 16 bits: grey high and low byte, alpha high byte (its low byte is not kept).
  for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
    out[x] = src[4 * i];
    low[x] = src[4 * i + 1];
    alpha[x] = src[4 * i + 2];
  }
}

// RGB with or without alpha: red, green, blue become blue, green, red.
void TRowUnpacker::UnpackColor(const uint8_t* src, uint8_t* out, uint8_t* low, uint8_t* alpha, uint32_t first,
                               uint32_t step, uint32_t count) const {
  const bool with_alpha = color_type_ == 6;
  if (depth_ == 8 && identity_levels_ && first == 0 && step == 1) {
    // The common case of a photograph, kept free of table lookups.
    if (with_alpha) {
      for (uint32_t x = 0; x < count; ++x, src += 4, out += 3) {
        out[0] = src[2];
        out[1] = src[1];
        out[2] = src[0];
        alpha[x] = src[3];
      }
    } else {
      SwapRedAndBlue(src, out, count);
    }
    return;
  }
  const auto& dl = levels_;
  if (depth_ == 8) {
    const size_t channels = with_alpha ? 4 : 3;
    for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
      const uint8_t* p = src + channels * i;
      uint8_t* o = out + 3 * static_cast<size_t>(x);
      o[0] = dl[p[2]];
      o[1] = dl[p[1]];
      o[2] = dl[p[0]];
      if (with_alpha) alpha[x] = p[3];
    }
    return;
  }
  // 16 bits: high bytes into the picture, low bytes at the same places in
  // their plane, both through the levels; alpha by its high byte.
  const size_t bytes = with_alpha ? 8 : 6;
  for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
    const uint8_t* p = src + bytes * i;
    const size_t at = 3 * static_cast<size_t>(x);
    out[at] = dl[p[4]];
    out[at + 1] = dl[p[2]];
    out[at + 2] = dl[p[0]];
    low[at] = dl[p[5]];
    low[at + 1] = dl[p[3]];
    low[at + 2] = dl[p[1]];
    if (with_alpha) alpha[x] = p[6];
  }
}

}  // namespace mirelo
