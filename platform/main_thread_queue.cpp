/*
 * Hands steps from other threads to the main thread, which runs them oldest first. Synchronize
 * blocks its worker until the step has run and rethrows what it threw, while Post returns at once.
 * The main thread takes calls out in ServePending or ServeUntil and runs each without holding the
 * lock. mutex_ guards the queue, the waiters' results and changes_, the count that keeps the main
 * thread from sleeping through a change.
 */
#include "platform/main_thread_queue.h"

#include <utility>

namespace mirelo {

TMainThreadQueue& MainThreadQueue() {
  static TMainThreadQueue queue;
  return queue;
}

void TMainThreadQueue::Open() {
  std::lock_guard lock(mutex_);
  main_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  open_ = true;
}

void TMainThreadQueue::Close() {
  RequireMainThread();
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    const auto refused = std::make_exception_ptr(EMainThreadClosed());
    std::deque<Call> kept;
    // Refused workers wake and throw EMainThreadClosed from Synchronize; posted calls have no
    // waiter to tell and stay queued for a later ServePending.
    for (Call& call : calls_) {
      if (call.waiter == nullptr) {
        kept.push_back(std::move(call));
      } else {
        call.waiter->done = true;
        call.waiter->failure = refused;
      }
    }
    calls_ = std::move(kept);
  }
  waiter_done_.notify_all();
}

void TMainThreadQueue::RequireMainThread() const {
  if (!IsMainThread()) throw EInvalidOperation(texts::kNotOnMainThread);
}

// Callers hold mutex_, and the hook runs under it, so the hook must not wait for a thread that
// needs the queue.
void TMainThreadQueue::Enqueue(Call call) {
  calls_.push_back(std::move(call));
  ++changes_;
  if (wake_up_) wake_up_();
}

void TMainThreadQueue::Synchronize(Step step) {
  // Queued from here, the step would leave the main thread waiting for itself.
  if (IsMainThread()) {
    step();
    return;
  }
  Waiter waiter;
  std::unique_lock lock(mutex_);
  if (!open_) throw EMainThreadClosed();
  Enqueue({std::move(step), &waiter});
  main_wake_.notify_all();
  // The queued call points to waiter on this stack frame, so returning before done is set would
  // leave it dangling. All workers share waiter_done_, so each checks its own flag.
  waiter_done_.wait(lock, [&waiter] { return waiter.done; });
  lock.unlock();
  if (waiter.failure) std::rethrow_exception(waiter.failure);
}

void TMainThreadQueue::Post(Step step) {
  {
    std::lock_guard lock(mutex_);
    Enqueue({std::move(step), nullptr});
  }
  main_wake_.notify_all();
}

void TMainThreadQueue::Complete(Waiter& waiter, std::exception_ptr failure) {
  {
    std::lock_guard lock(mutex_);
    waiter.failure = std::move(failure);
    waiter.done = true;
  }
  waiter_done_.notify_all();
}

// Runs the oldest call, if any. A step's exception goes back to its waiter;
// a posted call's leaves here.
bool TMainThreadQueue::ServeOne() {
  Call call;
  {
    std::lock_guard lock(mutex_);
    if (calls_.empty()) return false;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  if (call.waiter == nullptr) {
    call.step();
    return true;
  }
  std::exception_ptr failure;
  try {
    call.step();
  } catch (...) {
    failure = std::current_exception();
  }
  // The step's captures go before the worker runs on.
  call.step = nullptr;
  Complete(*call.waiter, std::move(failure));
  return true;
}

int TMainThreadQueue::ServePending() {
  RequireMainThread();
  size_t pending = 0;
  {
    std::lock_guard lock(mutex_);
    // The count taken here bounds the round, so steps that post further calls cannot keep it going
    // forever. An exception from a posted step ends the round and leaves the remaining calls
    // queued.
    pending = calls_.size();
  }
  int served = 0;
  while (pending-- > 0 && ServeOne()) ++served;
  return served;
}

bool TMainThreadQueue::ServeUntilDeadline(const std::function<bool()>& done,
                                          const std::chrono::steady_clock::time_point* deadline) {
  RequireMainThread();
  for (;;) {
    // Read the change count before looking at the condition: a change made
    // after this read moves the count, so the sleep below does not begin.
    uint64_t seen = 0;
    {
      std::lock_guard lock(mutex_);
      seen = changes_;
    }
    ServePending();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    const auto woken = [&] { return changes_ != seen || !calls_.empty(); };
    if (deadline == nullptr) {
      main_wake_.wait(lock, woken);
    } else if (!main_wake_.wait_until(lock, *deadline, woken)) {
      // done runs without the lock, so it may call into the queue itself; this last look catches a
      // condition met just before the deadline.
      lock.unlock();
      return done();
    }
  }
}

void TMainThreadQueue::ServeUntil(const std::function<bool()>& done) { ServeUntilDeadline(done, nullptr); }

bool TMainThreadQueue::ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  return ServeUntilDeadline(done, &deadline);
}

void TMainThreadQueue::NotifyStateChanged() {
  {
    std::lock_guard lock(mutex_);
    ++changes_;
  }
  main_wake_.notify_all();
}

void TMainThreadQueue::SetWakeUp(WakeUp hook) {
  WakeUp previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(wake_up_, std::move(hook));
  }
  // The old hook's captures go outside the lock.
}

}  // namespace mirelo
