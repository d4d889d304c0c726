// TThread: a worker thread with a cooperative stop and an end notification
// that runs on the main thread.
//
// Lifecycle. A thread object is made suspended: its run (Execute) starts on
// a thread of its own at the first Launch(). Terminate() only sets a flag
// (and calls TerminationRequested, where a run that sleeps on an event of
// its own signals it); the run checks Terminated() and returns; nothing ever
// ends a thread from outside. When the run has returned, the thread posts
// its end to the main thread's queue; the main thread, serving it, joins
// the finished thread and then calls OnTerminate, so OnTerminate always
// runs on the main thread, once per launched run, after the run ended. Who
// frees the object is chosen once:
//  - Owned (the default): the owner keeps the std::unique_ptr, calls
//    Terminate() if it wants the run to end early, then WaitFor() on the
//    main thread, which serves the queue until the end notification has run
//    (so a run blocked in Synchronize is served, never deadlocked), and then
//    destroys the object. OnTerminate must not destroy a thread that is
//    being waited for.
//  - FreeOnTerminate(std::move(thread)): the thread layer owns the object;
//    right after its OnTerminate returns, the main thread deletes it. Raw
//    pointers to it are valid until then (OnTerminate is where to forget
//    them). WaitFor is refused for such a thread; the owner instead waits
//    with MainThreadQueue().ServeUntil for whatever its OnTerminate changes.
//    EndReleasedThreads() (at shut-down, main thread) stops every such
//    thread, launching those never launched so that their run sees the
//    request, and serves the queue until all are deleted.
// All lifecycle calls (Launch, WaitFor, FreeOnTerminate, destruction) are
// made on the main thread; Terminate and Terminated from any thread.
// Destroying a launched thread whose end has not been served stops it and
// waits as WaitFor does, without OnTerminate. The base destructor comes too
// late for a class whose run (or a step it synchronises) uses the class's
// own members: such a class calls StopRunForDestruction() first thing in its
// destructor.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "platform/exceptions.h"
#include "platform/graphic.h"

namespace mirelo {

namespace texts {
inline constexpr const char* kWaitForReleasedThread = "自動解放されるスレッドは待機できません";
inline constexpr const char* kReleaseEndedThread = "終了済みのスレッドは自動解放にできません";
}  // namespace texts

class TThread : public TObject {
 public:
  TThread();
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  const char* ClassName() const override { return "TThread"; }

  // Starts the run; later calls do nothing.
  void Launch();
  // Asks the run to end at its next check.
  void Terminate();
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  // Whether the run has returned (any thread may ask).
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  bool Launched() const { return launched_; }
  // Main thread, owned threads: serves the main thread's queue until the
  // end notification has run; at once when the thread was never launched.
  void WaitFor();
  // An exception that left Execute, kept instead of ending the process; read
  // it once the end has been served (in OnTerminate, or after WaitFor).
  std::exception_ptr FatalException() const { return fatal_exception_; }

  // Hands a suspended or running thread to the thread layer, which deletes
  // it after its end notification; returns it for launching and reference.
  // A thread whose end was already served is refused (and deleted).
  template <typename Derived>
  static Derived* FreeOnTerminate(std::unique_ptr<Derived> thread) {
    Derived* raw = thread.get();
    Release(std::unique_ptr<TThread>(std::move(thread)));
    return raw;
  }
  // Main thread, at shut-down: stops every released thread and serves the
  // queue until each has ended and been deleted.
  static void EndReleasedThreads();
  // How many released threads are not yet deleted (main thread).
  static int ReleasedThreadCount();

  // The end notification; runs on the main thread with this thread as sender.
  TNotifyEvent OnTerminate;

 protected:
  // The run; returns when its work is done or Terminated() holds.
  virtual void Execute() = 0;
  // Called by Terminate() on the stopping thread after the flag is set.
  virtual void TerminationRequested() {}
  // For destructors: if the run was launched and its end not yet served,
  // asks it to stop and serves the main thread's queue until it has ended,
  // without OnTerminate. Main thread.
  void StopRunForDestruction();
  // Runs `step` on the main thread and waits for it (see TMainThreadQueue).
  static void Synchronize(std::function<void()> step);

 private:
  static void Release(std::unique_ptr<TThread> thread);
  void Run() noexcept;
  void EndOnMainThread();

  std::thread os_thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::exception_ptr fatal_exception_;  // written by the run, read after the join
  // Main thread only.
  bool launched_ = false;
  bool ended_ = false;
  bool released_ = false;
  bool destroying_ = false;
};

}  // namespace mirelo
