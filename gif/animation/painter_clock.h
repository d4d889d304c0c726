// The time an animation plays by and the waits between its frames: the
// machine's steady clock, or a clock that a test moves itself, so that the
// painter's timing can be checked exactly.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirelo {

class TAutoResetEvent;

class TPainterClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~TPainterClock() = default;

  virtual TimePoint Now() = 0;
  // A threaded painter's wait: until `wake` is signalled (true) or `timeout`
  // has passed on this clock (false); without a timeout, until signalled.
  virtual bool WaitFor(TAutoResetEvent& wake, std::optional<std::chrono::milliseconds> timeout) = 0;
  // A painter's wait inside a draw call: until this clock reaches `deadline`
  // or `stopping()` holds. On the main thread the main thread's queue is
  // served meanwhile.
  virtual void WaitUntil(TimePoint deadline, const std::function<bool()>& stopping) = 0;
};

// The machine's steady clock (shared by every painter; it keeps no state).
std::shared_ptr<TPainterClock> SteadyPainterClock();

}  // namespace mirelo
