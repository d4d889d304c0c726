// The synthetic photograph the PNG benchmarks encode: smooth gradients with
// noise, so that neither zlib nor the filters find it trivially
// compressible.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/bitmap.h"

namespace mirelo::bench {

inline constexpr int kPhotoWidth = 4000;
inline constexpr int kPhotoHeight = 3000;

std::unique_ptr<TBitmap> MakePhotoLikeBitmap(int width, int height, uint32_t seed = 1);

}  // namespace mirelo::bench
