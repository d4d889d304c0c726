#include "png/row_packer.h"

#include <cstring>

#include "platform/pixel_rows.h"
#include "png/chunk_ihdr.h"
#include "png/row_layout.h"

namespace mirelo {

TRowPacker::TRowPacker(const TChunkIHDR& header, const std::array<uint8_t, 256>& encode_levels)
    : header_(header), levels_(encode_levels), identity_levels_(IsIdentityLevels(encode_levels)) {}

void TRowPacker::Pack(uint32_t y, uint32_t first, uint32_t step, uint32_t count, uint8_t* out) const {
  const uint8_t* row = header_.PictureRow(y);
  const uint8_t* alpha = header_.AlphaPlane();
  if (alpha != nullptr) alpha += static_cast<size_t>(y) * header_.Width;
  if (header_.ColorType == 2 || header_.ColorType == 6)
    PackColor(row, alpha, first, step, count, out);
  else
    PackIndexed(row, alpha, first, step, count, out);
}

// Grey and palette images: the picture holds the samples themselves (grey
// levels or palette indices) at the PNG's own packing, 16-bit grey as its
// high byte.
void TRowPacker::PackIndexed(const uint8_t* row, const uint8_t* alpha, uint32_t first, uint32_t step, uint32_t count,
                             uint8_t* out) const {
  const uint8_t depth = header_.BitDepth;
  const bool wide = depth == 16;
  if (header_.ColorType == 4) {
    for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
      if (wide) {
        out[4 * i] = row[x];
        out[4 * i + 1] = 0;
        out[4 * i + 2] = alpha[x];
        out[4 * i + 3] = 0;
      } else {
        out[2 * i] = row[x];
        out[2 * i + 1] = alpha[x];
      }
    }
    return;
  }
  if (wide) {
    for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
      out[2 * i] = row[x];
      out[2 * i + 1] = 0;
    }
    return;
  }
  const size_t row_bytes = PngRowBytes(header_.ColorType, depth, count);
  if (step == 1 && first == 0) {
    // The picture's packing is the PNG packing: the row goes out as it is,
    // the unused low bits of the last byte included.
    std::memcpy(out, row, row_bytes);
    return;
  }
  // Adam7 passes pick single pixels and pack them anew.
  std::memset(out, 0, row_bytes);
  for (uint32_t i = 0, x = first; i < count; ++i, x += step)
    SetPackedIndex(out, static_cast<int>(i), depth, PackedIndex(row, static_cast<int>(x), depth));
}

// RGB images with or without alpha: the picture holds blue, green, red.
void TRowPacker::PackColor(const uint8_t* row, const uint8_t* alpha, uint32_t first, uint32_t step, uint32_t count,
                           uint8_t* out) const {
  const bool wide = header_.BitDepth == 16;
  const bool with_alpha = alpha != nullptr;
  if (!wide && !with_alpha && identity_levels_ && step == 1) {
    // The common case of a 24-bit bitmap: swap blue and red.
    const uint8_t* in = row + 3 * static_cast<size_t>(first);
    for (uint32_t i = 0; i < count; ++i, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
    return;
  }
  const auto& el = levels_;
  for (uint32_t i = 0, x = first; i < count; ++i, x += step) {
    const uint8_t* in = row + 3 * static_cast<size_t>(x);
    const uint8_t samples[4] = {el[in[2]], el[in[1]], el[in[0]], with_alpha ? alpha[x] : uint8_t{0}};
    const int channels = with_alpha ? 4 : 3;
    for (int c = 0; c < channels; ++c) {
      if (wide) {
        *out++ = samples[c];
        *out++ = 0;
      } else {
        *out++ = samples[c];
      }
    }
  }
}

}  // namespace mirelo
