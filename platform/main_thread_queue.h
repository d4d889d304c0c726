// The main thread's call queue: how a worker thread has a step run on the
// main thread and waits for it.
//
// Ordering. Everything that draws, and everything that touches the picture
// objects the windows show, runs on the main thread. A worker that needs
// such a step hands it over with Synchronize and stays blocked until the
// main thread has run it, so the worker and its step never run at the same
// time and whatever the step wrote is visible to the worker afterwards. The
// main thread serves the queue from three places: the window's event loop
// (through the wake-up hook, which schedules ServePending there), a test
// that pumps it itself, and every wait of the main thread on a worker
// (ServeUntil, and the thread join built on it), so a worker whose step is
// pending never waits on a main thread that waits on it. The main thread
// must never block on a worker any other way.
//
// The queue is the process's one instance (MainThreadQueue()). It starts
// closed: Open(), called once at start-up on the main thread, records that
// thread and starts accepting steps; Close(), at shut-down before the
// windows are destroyed, refuses the steps still pending and every later
// one, so no step runs once the windows are gone. A refused worker is told
// by an EMainThreadClosed exception from its Synchronize. Posted calls
// (thread end notifications) are kept and served by later waits.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/exceptions.h"

namespace mirelo {

namespace texts {
inline constexpr const char* kMainThreadClosed = "メインスレッドは呼び出しを受け付けていません";
inline constexpr const char* kNotOnMainThread = "この操作はメインスレッドでのみ実行できます";
}  // namespace texts

// A step refused because the queue is closed (shut-down, or never opened).
class EMainThreadClosed : public Exception {
 public:
  EMainThreadClosed() : Exception(texts::kMainThreadClosed) {}
};

class TMainThreadQueue {
 public:
  using Step = std::function<void()>;
  using WakeUp = std::function<void()>;

  TMainThreadQueue() = default;
  TMainThreadQueue(const TMainThreadQueue&) = delete;
  TMainThreadQueue& operator=(const TMainThreadQueue&) = delete;

  // Records the calling thread as the main thread and accepts steps.
  void Open();
  // Refuses every pending step and every later one (see the header note).
  // Main thread only.
  void Close();

  // Whether the caller runs on the thread that opened the queue.
  bool IsMainThread() const { return std::this_thread::get_id() == main_thread_.load(std::memory_order_relaxed); }

  // Runs `step` on the main thread and blocks until it has run. An exception
  // the step throws is thrown again here, on the calling thread. Called on
  // the main thread, the step runs at once. Raises EMainThreadClosed when
  // the queue is closed or closes before the step ran.
  void Synchronize(Step step);
  // Queues `step` for the main thread without waiting (accepted also while
  // closed). An exception it throws leaves the main-thread call that serves
  // it.
  void Post(Step step);

  // Main thread: runs the calls pending when it starts (not those posted
  // meanwhile, so a busy worker cannot hold the event loop) and returns how
  // many ran. An exception of a posted call ends it; the rest stay queued.
  int ServePending();
  // Main thread: serves calls until `done()` holds, sleeping in between
  // until a call is posted or NotifyStateChanged is called. `done` runs
  // without any lock of the queue held.
  void ServeUntil(const std::function<bool()>& done);
  // The same with a time limit; returns done() at the end.
  bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Tells a main thread blocked in ServeUntil to look at its condition
  // again; a worker calls it after changing what that condition reads.
  void NotifyStateChanged();

  // Installs the function that tells the main thread's event loop to call
  // ServePending soon; null removes it. The hook is called on the posting
  // thread while the queue's lock is held, so it only schedules (it must not
  // call back into the queue), and once SetWakeUp returns the previous hook
  // is not running and will not run again.
  void SetWakeUp(WakeUp hook);

 private:
  // A Synchronize waiting for its step; lives on the worker's stack.
  struct Waiter {
    bool done = false;
    std::exception_ptr failure;
  };
  struct Call {
    Step step;
    Waiter* waiter;  // null for a posted call
  };

  void RequireMainThread() const;
  // Queues a call; the caller holds the lock.
  void Enqueue(Call call);
  bool ServeOne();
  void Complete(Waiter& waiter, std::exception_ptr failure);
  bool ServeUntilDeadline(const std::function<bool()>& done, const std::chrono::steady_clock::time_point* deadline);

  std::atomic<std::thread::id> main_thread_{};
  std::mutex mutex_;
  std::condition_variable main_wake_;    // a call posted or the state changed
  std::condition_variable waiter_done_;  // a Synchronize's step ran or was refused
  std::deque<Call> calls_;
  uint64_t changes_ = 0;  // counts posts and state changes, so no wake-up is lost
  bool open_ = false;
  WakeUp wake_up_;
};

// The process's queue.
TMainThreadQueue& MainThreadQueue();

inline bool IsMainThread() { return MainThreadQueue().IsMainThread(); }

}  // namespace mirelo
