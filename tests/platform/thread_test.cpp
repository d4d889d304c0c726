// The worker thread: suspended creation, cooperative stops that end long
// waits at once, joins that keep the main thread's queue flowing, the end
// notification on the main thread, and the two ways of ownership.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/auto_reset_event.h"
#include "platform/exceptions.h"
#include "platform/main_thread_queue.h"
#include "platform/thread.h"
#include "tests/platform/main_thread_fixture.h"
#include "tests/support/function_thread.h"

namespace mirelo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FunctionThread;
using testing::kForever;
using testing::MainThreadTest;
using testing::Milliseconds;

using ThreadTest = MainThreadTest;

// A run that sleeps on its own event until it is asked to stop, as a painter
// waits out a frame's delay. Its wait has no limit: a stop that did not wake
// it would hang the test, which the test runner's time-out reports.
struct Sleeper {
  TAutoResetEvent wake;
  TAutoResetEvent asleep;
  std::unique_ptr<FunctionThread> Make() {
    return std::make_unique<FunctionThread>(
        [this](FunctionThread& self) {
          asleep.Signal();
          while (!self.Terminated()) wake.WaitFor(kForever);
        },
        [this] { wake.Signal(); });
  }
};

TEST_F(ThreadTest, TheRunStartsAtLaunchOnAThreadOfItsOwnAndSeesAStopAskedBefore) {
  bool on_main = true;
  bool saw_stop = false;
  FunctionThread thread([&](FunctionThread& self) {
    on_main = IsMainThread();
    saw_stop = self.Terminated();
  });
  EXPECT_FALSE(thread.Launched());
  thread.WaitFor();  // never launched: nothing to wait for
  EXPECT_FALSE(thread.Finished());
  thread.Terminate();
  thread.Launch();
  thread.Launch();  // only once
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_FALSE(on_main);
  EXPECT_TRUE(saw_stop);
}

TEST_F(ThreadTest, TheEndNotificationRunsOnceOnTheMainThreadAfterTheRun) {
  // Served by the owner's join, or by a plain wait of the main thread.
  for (const bool join : {true, false}) {
    SCOPED_TRACE(join ? "served by WaitFor" : "served by a wait for the notification");
    int notified = 0;
    bool on_main = false;
    bool run_had_ended = false;
    TObject* sender = nullptr;
    FunctionThread thread([](FunctionThread&) {});
    thread.OnTerminate = [&](TObject* from) {
      ++notified;
      on_main = IsMainThread();
      run_had_ended = thread.Finished();
      sender = from;
    };
    thread.Launch();
    if (!join) MainThreadQueue().ServeUntil([&] { return notified > 0; });
    thread.WaitFor();
    thread.WaitFor();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(on_main);
    EXPECT_TRUE(run_had_ended);
    EXPECT_EQ(sender, &thread);
  }
}

TEST_F(ThreadTest, StoppingARunAsleepOnALongWaitReturnsPromptly) {
  Sleeper sleeper;
  auto thread = sleeper.Make();
  thread->Launch();
  ASSERT_TRUE(sleeper.asleep.WaitFor(kForever));
  const auto start = Clock::now();
  thread->Terminate();
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
  std::printf("stop and join of a run asleep without limit: %.3f ms\n", Milliseconds(Clock::now() - start));
}

TEST_F(ThreadTest, StoppingARunThatWaitsForAMainThreadStepDoesNotDeadlock) {
  // The owner joins, or simply destroys the thread.
  for (const bool join : {true, false}) {
    SCOPED_TRACE(join ? "WaitFor" : "destruction");
    TAutoResetEvent posted;
    MainThreadQueue().SetWakeUp([&] { posted.Signal(); });
    int steps = 0;
    bool notified = false;
    auto thread = std::make_unique<FunctionThread>([&](FunctionThread& self) {
      while (!self.Terminated()) self.Synchronize([&] { ++steps; });
    });
    thread->OnTerminate = [&](TObject*) { notified = true; };
    thread->Launch();
    // The worker is blocked on its first step; nobody has served it.
    ASSERT_TRUE(posted.WaitFor(kForever));
    EXPECT_EQ(steps, 0);
    if (join) {
      thread->Terminate();
      thread->WaitFor();
    }
    thread.reset();
    EXPECT_GE(steps, 1);
    EXPECT_EQ(notified, join);  // a destroyed thread is not notified
    MainThreadQueue().SetWakeUp(nullptr);
  }
}

TEST_F(ThreadTest, AnExceptionThatLeavesTheRunIsKeptAndTheThreadEndsNormally) {
  bool notified = false;
  FunctionThread thread([](FunctionThread&) { throw EInvalidGraphic("壊れたフレーム"); });
  thread.OnTerminate = [&](TObject*) { notified = true; };
  thread.Launch();
  thread.WaitFor();
  EXPECT_TRUE(notified);
  ASSERT_TRUE(thread.FatalException());
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), EInvalidGraphic);
}

// Writes its destruction into a log, to show when the thread layer frees it.
class LoggedThread : public FunctionThread {
 public:
  LoggedThread(std::vector<std::string>& log, Body body, std::function<void()> on_stop_request = nullptr)
      : FunctionThread(std::move(body), std::move(on_stop_request)), log_(log) {}
  ~LoggedThread() override { log_.push_back(IsMainThread() ? "deleted on main" : "deleted elsewhere"); }

 private:
  std::vector<std::string>& log_;
};

TEST_F(ThreadTest, AReleasedThreadIsDeletedOnTheMainThreadRightAfterItsNotification) {
  std::vector<std::string> log;  // main thread only
  TAutoResetEvent go;
  LoggedThread* thread =
      TThread::FreeOnTerminate(std::make_unique<LoggedThread>(log, [&](FunctionThread&) { go.WaitFor(kForever); }));
  thread->OnTerminate = [&](TObject*) { log.push_back("notified"); };
  thread->Launch();
  EXPECT_EQ(TThread::ReleasedThreadCount(), 1);
  EXPECT_THROW(thread->WaitFor(), EInvalidOperation);
  go.Signal();
  MainThreadQueue().ServeUntil([] { return TThread::ReleasedThreadCount() == 0; });
  EXPECT_EQ(log, (std::vector<std::string>{"notified", "deleted on main"}));

  // A thread already ended and joined would wait in the list for ever.
  auto ended = std::make_unique<FunctionThread>([](FunctionThread&) {});
  ended->Launch();
  ended->WaitFor();
  EXPECT_THROW(TThread::FreeOnTerminate(std::move(ended)), EInvalidOperation);
  EXPECT_EQ(TThread::ReleasedThreadCount(), 0);
}

TEST_F(ThreadTest, EndingTheReleasedThreadsStopsRunningAndUnlaunchedOnes) {
  std::vector<std::string> log;
  Sleeper sleeper;
  auto* running = TThread::FreeOnTerminate(std::make_unique<LoggedThread>(
      log,
      [&](FunctionThread& self) {
        sleeper.asleep.Signal();
        while (!self.Terminated()) sleeper.wake.WaitFor(kForever);
      },
      [&] { sleeper.wake.Signal(); }));
  bool unlaunched_saw_stop = false;
  auto* unlaunched = TThread::FreeOnTerminate(
      std::make_unique<LoggedThread>(log, [&](FunctionThread& self) { unlaunched_saw_stop = self.Terminated(); }));
  running->OnTerminate = [&](TObject*) { log.push_back("running notified"); };
  unlaunched->OnTerminate = [&](TObject*) { log.push_back("unlaunched notified"); };
  running->Launch();
  ASSERT_TRUE(sleeper.asleep.WaitFor(kForever));

  TThread::EndReleasedThreads();
  EXPECT_EQ(TThread::ReleasedThreadCount(), 0);
  EXPECT_TRUE(unlaunched_saw_stop);
  std::sort(log.begin(), log.end());
  EXPECT_EQ(
      log, (std::vector<std::string>{"deleted on main", "deleted on main", "running notified", "unlaunched notified"}));
}

}  // namespace
}  // namespace mirelo
