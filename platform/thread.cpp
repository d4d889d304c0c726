#include "platform/thread.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/main_thread_queue.h"

namespace mirelo {

namespace {

// The threads handed over by FreeOnTerminate, until the main thread has
// served their end; touched on the main thread only.
std::vector<std::unique_ptr<TThread>>& ReleasedThreads() {
  static std::vector<std::unique_ptr<TThread>> threads;
  return threads;
}

void RequireMainThread() {
  if (!IsMainThread()) throw EInvalidOperation(texts::kNotOnMainThread);
}

}  // namespace

TThread::TThread() = default;

TThread::~TThread() { StopRunForDestruction(); }

void TThread::StopRunForDestruction() {
  if (!launched_ || ended_) return;
  destroying_ = true;
  Terminate();
  MainThreadQueue().ServeUntil([this] { return ended_; });
}

void TThread::Launch() {
  RequireMainThread();
  if (launched_) return;
  os_thread_ = std::thread([this] { Run(); });
  launched_ = true;
}

void TThread::Terminate() {
  terminated_.store(true, std::memory_order_release);
  TerminationRequested();
}

void TThread::Synchronize(std::function<void()> step) { MainThreadQueue().Synchronize(std::move(step)); }

void TThread::Run() noexcept {
  try {
    Execute();
  } catch (...) {
    fatal_exception_ = std::current_exception();
  }
  finished_.store(true, std::memory_order_release);
  // The last touch of this object on this thread: once the main thread has
  // the end, it may delete the object.
  MainThreadQueue().Post([this] { EndOnMainThread(); });
}

void TThread::EndOnMainThread() {
  // The run has returned, so the join only waits for the thread to leave.
  os_thread_.join();
  ended_ = true;
  if (released_) {
    auto& threads = ReleasedThreads();
    const auto it = std::find_if(threads.begin(), threads.end(), [this](const auto& t) { return t.get() == this; });
    std::unique_ptr<TThread> self = std::move(*it);
    threads.erase(it);
    // A copy: the handler is a member of the object it may end.
    if (const TNotifyEvent handler = OnTerminate) handler(this);
    return;  // `self` deletes the object, also when the handler throws
  }
  if (destroying_) return;
  if (const TNotifyEvent handler = OnTerminate) handler(this);
}

void TThread::WaitFor() {
  RequireMainThread();
  if (released_) throw EInvalidOperation(texts::kWaitForReleasedThread);
  if (!launched_) return;
  MainThreadQueue().ServeUntil([this] { return ended_; });
}

void TThread::Release(std::unique_ptr<TThread> thread) {
  RequireMainThread();
  // Its end notification has run: nothing would ever delete it.
  if (thread->ended_) throw EInvalidOperation(texts::kReleaseEndedThread);
  thread->released_ = true;
  ReleasedThreads().push_back(std::move(thread));
}

void TThread::EndReleasedThreads() {
  RequireMainThread();
  auto& threads = ReleasedThreads();
  // An end notification served below may release a new thread; the wait
  // stops for it, and the next round asks it to stop too.
  const auto all_asked = [&threads] {
    return std::all_of(threads.begin(), threads.end(),
                       [](const auto& thread) { return thread->Terminated() && thread->launched_; });
  };
  while (!threads.empty()) {
    // By index: a stop request may release another thread.
    for (size_t i = 0; i < threads.size(); ++i) {
      threads[i]->Terminate();
      threads[i]->Launch();
    }
    MainThreadQueue().ServeUntil([&] { return threads.empty() || !all_asked(); });
  }
}

int TThread::ReleasedThreadCount() {
  RequireMainThread();
  return static_cast<int>(ReleasedThreads().size());
}

}  // namespace mirelo
