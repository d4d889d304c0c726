// The image laid unscaled, copy after copy, across a rectangle: how tiled
// drawing, the whole-image bitmap's tiled draw and the painter's tiled
// background restore find their positions.
#pragma once

#include <cstdint>

#include "platform/color.h"

namespace mirelo {

// Calls `each` with every copy of `area` (a rectangle on the logical screen)
// inside `bounds`, the logical screen being laid every `step_x` × `step_y`
// from bounds' top left. Nothing without a step.
template <typename Each>
void ForEachTile(const TRect& bounds, const TRect& area, int step_x, int step_y, Each&& each) {
  if (step_x <= 0 || step_y <= 0) return;
  for (int64_t x = int64_t{bounds.left} + area.left; x < bounds.right; x += step_x)
    for (int64_t y = int64_t{bounds.top} + area.top; y < bounds.bottom; y += step_y)
      each(Rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + area.Width(),
                static_cast<int>(y) + area.Height()));
}

}  // namespace mirelo
