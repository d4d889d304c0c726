// How long an animation shows each frame: the frame's delay in GIF units and
// the wait planned for it, with half of the previous frame's overrun taken
// off so that a slow frame does not slow the whole animation.
#pragma once

#include <cstdint>

namespace mirelo {

class TGIFSubImage;

namespace gif_timing {
// A GIF delay counts hundredths of a second (GIF89a, Graphic Control
// Extension, Delay Time); other viewers play files at that speed, so we do.
inline constexpr int kMillisecondsPerDelayUnit = 10;
// A frame without a delay (no control extension, or a Delay Time of 0).
inline constexpr int kDefaultDelayUnits = 10;
// Shorter delays are raised to this: files written with a delay of 1 would
// otherwise spin as fast as frames can be drawn.
inline constexpr int kMinimumDelayUnits = 3;
// A painter that runs inside the draw call holds its caller: it caps a
// frame's delay at 10 s and waits that long when the speed is 0 or below.
inline constexpr int kUnthreadedMaximumDelayUnits = 1000;
}  // namespace gif_timing

// The delay shown after `frame`, in GIF units.
int FrameDelayUnits(const TGIFSubImage& frame, bool threaded);

// The wait in milliseconds before the next frame, for a delay of
// `delay_units` played at `speed_percent` (> 0) of normal speed, when the
// previous frame took `overrun_ms` longer than planned. Rounded to the
// nearest millisecond; may be 0 or negative (no wait).
int64_t PlannedWaitMilliseconds(int delay_units, int64_t overrun_ms, int speed_percent);

}  // namespace mirelo
