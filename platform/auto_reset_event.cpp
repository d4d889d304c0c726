/*
 * A flag guarded by a mutex holds the signal, and the wait that finds it set clears it before
 * letting go of the lock, so one signal frees one waiter.
 */
#include "platform/auto_reset_event.h"

namespace mirelo {

void TAutoResetEvent::Signal() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  signalled_changed_.notify_one();
}

bool TAutoResetEvent::WaitFor(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  const Clock::time_point now = Clock::now();
  // Deadlines past the clock's range would overflow: such a wait has no limit.
  const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  // Wait() passes milliseconds::max(), which always exceeds the room left and so takes the
  // unlimited branch.
  if (timeout >= room) {
    signalled_changed_.wait(lock, [this] { return signalled_; });
  } else if (!signalled_changed_.wait_until(lock, now + timeout, [this] { return signalled_; })) {
    return false;
  }
  signalled_ = false;
  return true;
}

void TAutoResetEvent::Wait() { WaitFor(std::chrono::milliseconds::max()); }

}  // namespace mirelo
