// A painter clock that the test moves: animations play on it without real
// waits, so that their timing is checked exactly, and a wait that only a
// wake-up can end shows whether the wake-up came.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "gif/animation/painter_clock.h"
#include "platform/auto_reset_event.h"
#include "platform/main_thread_queue.h"

namespace mirelo::testing {

class FakePainterClock final : public TPainterClock {
 public:
  enum class Mode {
    // A wait that nothing wakes moves the clock to its end at once.
    kJumps,
    // The clock stands until Advance: a wait ends when the test moves the
    // clock past its end, or when it is woken.
    kHeld,
  };

  explicit FakePainterClock(Mode mode) : mode_(mode) {}

  TimePoint Now() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void Advance(std::chrono::milliseconds by) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      now_ += by;
    }
    // A main thread serving its queue in a wait of this clock looks again.
    MainThreadQueue().NotifyStateChanged();
  }
  // The time since the clock was made.
  std::chrono::milliseconds Elapsed() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now() - TimePoint{});
  }

  bool WaitFor(TAutoResetEvent& wake, std::optional<std::chrono::milliseconds> timeout) override {
    const std::optional<TimePoint> end = timeout ? std::optional(Now() + *timeout) : std::nullopt;
    if (mode_ == Mode::kJumps && end) {
      if (wake.WaitFor(std::chrono::milliseconds(0))) return Woken();
      MoveTo(*end);
      return false;
    }
    ++waiting_;
    // A main thread that serves its queue until a painter waits looks again.
    MainThreadQueue().NotifyStateChanged();
    const auto patience_end = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      if (wake.WaitFor(kPoll)) {
        --waiting_;
        return Woken();
      }
      if (end && Now() >= *end) {
        --waiting_;
        return false;
      }
      if (std::chrono::steady_clock::now() >= patience_end) {
        // Nothing came: the painter goes on, and the test fails.
        ADD_FAILURE() << "a painter's wait was neither woken nor reached its end";
        --waiting_;
        return false;
      }
    }
  }

  void WaitUntil(TimePoint deadline, const std::function<bool()>& stopping) override {
    if (mode_ == Mode::kJumps) {
      if (!stopping()) MoveTo(deadline);
      return;
    }
    const bool on_main_thread = IsMainThread();
    while (!stopping() && Now() < deadline) {
      if (on_main_thread) {
        MainThreadQueue().ServeUntil([&] { return stopping() || Now() >= deadline; }, kPoll);
      } else {
        std::this_thread::sleep_for(kPoll);
      }
    }
  }

  // Waits that a wake-up ended.
  int WokenWaits() const { return woken_; }
  // Painters blocked in a wait of this clock now (kHeld, and waits without
  // an end).
  int Waiting() const { return waiting_; }

 private:
  static constexpr std::chrono::milliseconds kPoll{1};
  // Only a safety net against a test that would hang: no wait of a test
  // lasts this long unless the painter was never woken.
  static constexpr std::chrono::seconds kPatience{5};

  bool Woken() {
    ++woken_;
    return true;
  }
  void MoveTo(TimePoint time) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (time > now_) now_ = time;
  }

  const Mode mode_;
  std::mutex mutex_;
  TimePoint now_{};
  std::atomic<int> woken_{0};
  std::atomic<int> waiting_{0};
};

}  // namespace mirelo::testing
