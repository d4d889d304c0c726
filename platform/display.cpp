/*
 * Holds the display depth in one process-wide atomic; relaxed order is enough because no other
 * data depends on it.
 */
#include "platform/display.h"

#include <atomic>

namespace mirelo {

namespace {
std::atomic<int> screen_bits{32};
}

int ScreenBitsPerPixel() { return screen_bits.load(std::memory_order_relaxed); }
void SetScreenBitsPerPixel(int bits) { screen_bits.store(bits, std::memory_order_relaxed); }
void SetScreenBitsPerPixelForTesting(int bits) { SetScreenBitsPerPixel(bits); }

}  // namespace mirelo
