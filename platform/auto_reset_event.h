// An auto-reset event: one Signal() releases exactly one Wait, and the event
// is clear again once a wait has seen it. A signal given while nobody waits
// is kept for the next wait; signals given before that wait collapse into
// one. Threads block on a condition variable: nobody spins.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mirelo {

class TAutoResetEvent {
 public:
  TAutoResetEvent() = default;
  TAutoResetEvent(const TAutoResetEvent&) = delete;
  TAutoResetEvent& operator=(const TAutoResetEvent&) = delete;

  // Sets the event; one thread that waits (now or later) takes it.
  void Signal();
  // Blocks until the event is set or `timeout` has passed; true when it was
  // set (and is now clear again), false when the time ran out. A zero
  // timeout only looks; a timeout too long for the clock waits without
  // limit.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Blocks until the event is set, without limit, and clears it.
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable signalled_changed_;
  bool signalled_ = false;
};

}  // namespace mirelo
