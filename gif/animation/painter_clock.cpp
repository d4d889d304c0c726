#include "gif/animation/painter_clock.h"

#include <algorithm>
#include <thread>

#include "platform/auto_reset_event.h"
#include "platform/main_thread_queue.h"

namespace mirelo {

namespace {

// Inside a draw call the wait is cut into slices of at most this many
// milliseconds, with a look at the stop request in between.
constexpr std::chrono::milliseconds kSlice{100};

class TSteadyPainterClock final : public TPainterClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }

  bool WaitFor(TAutoResetEvent& wake, std::optional<std::chrono::milliseconds> timeout) override {
    if (!timeout) {
      wake.Wait();
      return true;
    }
    return wake.WaitFor(*timeout);
  }

  void WaitUntil(TimePoint deadline, const std::function<bool()>& stopping) override {
    const bool on_main_thread = IsMainThread();
    while (!stopping()) {
      const TimePoint now = Now();
      if (now >= deadline) break;
      const auto slice = std::min<std::chrono::steady_clock::duration>(deadline - now, kSlice);
      // Inside a draw on the main thread the queue stays served.
      if (on_main_thread) {
        MainThreadQueue().ServeUntil(
            stopping, std::chrono::duration_cast<std::chrono::milliseconds>(slice) + std::chrono::milliseconds(1));
      } else {
        std::this_thread::sleep_for(slice);
      }
    }
  }
};

}  // namespace

std::shared_ptr<TPainterClock> SteadyPainterClock() {
  static const std::shared_ptr<TPainterClock> clock = std::make_shared<TSteadyPainterClock>();
  return clock;
}

}  // namespace mirelo
