/*
 * Settles a frame's delay in GIF units first, then turns it into milliseconds, corrects it for
 * lateness and scales it by the playing speed.
 */
#include "gif/animation/painter_timing.h"

#include <algorithm>

#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_item.h"

namespace mirelo {

int FrameDelayUnits(const TGIFSubImage& frame, bool threaded) {
  const TGIFGraphicControlExtension* control = frame.ControlBlock();
  // Zero is tested before the minimum applies, so it yields 10 units, not 3.
  if (control == nullptr || control->Delay() == 0) return gif_timing::kDefaultDelayUnits;
  int delay = std::max<int>(control->Delay(), gif_timing::kMinimumDelayUnits);
  if (!threaded) delay = std::min(delay, gif_timing::kUnthreadedMaximumDelayUnits);
  return delay;
}

int64_t PlannedWaitMilliseconds(int delay_units, int64_t overrun_ms, int speed_percent) {
  // Half the overrun, truncated toward zero, comes off this wait.
  const int64_t at_normal_speed = int64_t{delay_units} * gif_timing::kMillisecondsPerDelayUnit - overrun_ms / 2;
  // A delay of 10 after an overrun of 40 ms at 200 % gives (100 - 20) * 100 / 200 = 40 ms.
  return MulDiv(at_normal_speed, 100, speed_percent);
}

}  // namespace mirelo
