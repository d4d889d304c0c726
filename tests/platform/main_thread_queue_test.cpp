// The main thread's call queue: steps of workers run on the main thread in
// order while their worker waits, failures travel back, the main thread's
// waits keep serving, the wake-up hook tells an event loop, and a closed
// queue refuses steps instead of leaving workers blocked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/auto_reset_event.h"
#include "platform/exceptions.h"
#include "platform/main_thread_queue.h"
#include "tests/platform/main_thread_fixture.h"

namespace mirelo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::kForever;
using testing::MainThreadTest;

using MainThreadQueueTest = MainThreadTest;

// Drives the queue from both sides, with the test's thread as the main thread. Simple cases hand
// their worker code to RunWorkerServing, which serves until it returns; cases that check a state
// in between start a thread themselves and let the wake-up hook signal an event, so the test knows
// a step is queued before it acts. Synchronize blocks its worker until the step has run or been
// refused, so a test must serve or close the queue before it joins such a worker.
TEST_F(MainThreadQueueTest, WorkerStepsRunInOrderOnTheMainThreadWhileTheWorkerWaits) {
  constexpr int kWorkers = 3;
  constexpr int kSteps = 50;
  // Plain data on purpose: only the hand-over orders the threads' access.
  std::vector<int> ran[kWorkers];
  bool always_on_main = true;
  bool worker_saw_its_step[kWorkers] = {};
  RunWorkerServing([&] {
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&, w] {
        worker_saw_its_step[w] = true;
        for (int i = 0; i < kSteps; ++i) {
          MainThreadQueue().Synchronize([&, w, i] {
            ran[w].push_back(i);
            always_on_main = always_on_main && IsMainThread();
          });
          // Synchronize returns only after its step, so exactly i + 1 entries must be there. The
          // worker may read without a race because only its own steps append to ran[w], and none
          // is pending now.
          if (ran[w].size() != static_cast<size_t>(i) + 1) worker_saw_its_step[w] = false;
        }
      });
    }
    // Joined on the helper's worker, not on the main thread: a main thread blocked in join could
    // not run the steps these workers wait for.
    for (auto& worker : workers) worker.join();
  });
  EXPECT_TRUE(always_on_main);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_TRUE(worker_saw_its_step[w]) << "worker " << w;
    ASSERT_EQ(ran[w].size(), static_cast<size_t>(kSteps)) << "worker " << w;
    for (int i = 0; i < kSteps; ++i) EXPECT_EQ(ran[w][i], i) << "worker " << w;
  }
}

// Throws the kept exception again and labels it with the handler that caught it, so a class lost
// on its way between threads changes the text. A type with no handler here leaves the function.
std::string Rethrow(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const EInvalidGraphic& error) {
    return std::string("EInvalidGraphic: ") + error.what();
  } catch (const std::runtime_error& error) {
    return std::string("runtime_error: ") + error.what();
  } catch (int value) {
    return "int: " + std::to_string(value);
  }
}

TEST_F(MainThreadQueueTest, AStepsExceptionReachesTheWorkerWithItsClassAndMessage) {
  const struct {
    std::function<void()> step;
    std::string expected;
  } cases[] = {
      {[] { throw EInvalidGraphic("壊れた画像"); }, "EInvalidGraphic: 壊れた画像"},
      {[] { throw std::runtime_error("out of order"); }, "runtime_error: out of order"},
      {[] { throw 7; }, "int: 7"},
  };
  for (const auto& c : cases) {
    std::exception_ptr failure;
    bool worker_went_on = false;
    RunWorkerServing([&] {
      try {
        MainThreadQueue().Synchronize(c.step);
        worker_went_on = true;
      } catch (...) {
        failure = std::current_exception();
      }
    });
    // The worker wrote both results before it ended, and RunWorkerServing joined it, so the main
    // thread may read them without a lock.
    EXPECT_FALSE(worker_went_on) << c.expected;
    ASSERT_TRUE(failure) << c.expected;
    EXPECT_EQ(Rethrow(failure), c.expected);
  }
}

TEST_F(MainThreadQueueTest, AStepOfTheMainThreadRunsAtOnceEvenWhenClosed) {
  int runs = 0;
  MainThreadQueue().Synchronize([&] { ++runs; });
  MainThreadQueue().Close();
  MainThreadQueue().Synchronize([&] { ++runs; });
  EXPECT_EQ(runs, 2);
  EXPECT_THROW(MainThreadQueue().Synchronize([] { throw EInvalidGraphic("x"); }), EInvalidGraphic);
}

TEST_F(MainThreadQueueTest, AMainThreadWaitServesStepsUntilItsConditionHolds) {
  int steps = 0;  // main thread only
  std::atomic<bool> stop{false};
  std::atomic<bool> left{false};
  std::thread worker([&] {
    while (!stop) MainThreadQueue().Synchronize([&] { ++steps; });
    left = true;
    // The flag changes without queuing a call, so the second wait needs this nudge to look at its
    // condition again; the flag must be set first.
    MainThreadQueue().NotifyStateChanged();
  });
  MainThreadQueue().ServeUntil([&] { return steps >= 3; });
  EXPECT_EQ(steps, 3);  // the condition is looked at after each step
  stop = true;
  // The worker may be waiting for one more step: serve until it has left.
  MainThreadQueue().ServeUntil([&] { return left.load(); });
  worker.join();
}

TEST_F(MainThreadQueueTest, AMainThreadWaitWakesForAStateChangeWithoutACall) {
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(10ms);
    ready = true;
    MainThreadQueue().NotifyStateChanged();
  });
  // Without a limit: a wait the change did not wake would hang the test,
  // and the runner's time-out reports it.
  MainThreadQueue().ServeUntil([&] { return ready.load(); });
  EXPECT_TRUE(ready);
  worker.join();
}

TEST_F(MainThreadQueueTest, AMainThreadWaitWithALimitGivesUpAfterIt) {
  const auto start = Clock::now();
  EXPECT_FALSE(MainThreadQueue().ServeUntil([] { return false; }, 20ms));
  EXPECT_GE(Clock::now() - start, 20ms);
}

TEST_F(MainThreadQueueTest, APostedStepCallsTheWakeUpHookAndWaitsForThePump) {
  TAutoResetEvent posted;
  std::atomic<int> wake_ups{0};
  std::atomic<bool> hook_on_worker{false};
  MainThreadQueue().SetWakeUp([&] {
    ++wake_ups;
    hook_on_worker = !IsMainThread();
    posted.Signal();
  });
  bool ran_on_main = false;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    MainThreadQueue().Synchronize([&] { ran_on_main = IsMainThread(); });
    returned = true;
  });
  // The hook fires once the step is queued, so from here ServePending has exactly one call to run,
  // and the worker stays blocked until then.
  ASSERT_TRUE(posted.WaitFor(kForever));
  EXPECT_EQ(wake_ups.load(), 1);
  EXPECT_TRUE(hook_on_worker.load());
  EXPECT_FALSE(returned.load());  // still waiting for its step
  EXPECT_EQ(MainThreadQueue().ServePending(), 1);
  worker.join();
  EXPECT_TRUE(ran_on_main);
  EXPECT_TRUE(returned.load());
}

TEST_F(MainThreadQueueTest, ClosingRefusesThePendingStepAndLaterOnesButKeepsPostedCalls) {
  TAutoResetEvent posted;
  MainThreadQueue().SetWakeUp([&] { posted.Signal(); });
  bool step_ran = false;
  std::string refusal;
  std::thread worker([&] {
    try {
      MainThreadQueue().Synchronize([&] { step_ran = true; });
    } catch (const EMainThreadClosed& error) {
      refusal = error.what();
    }
  });
  ASSERT_TRUE(posted.WaitFor(kForever));
  int posted_runs = 0;
  // Queued behind the worker's step, which is still unserved, so the close meets one call of each
  // kind.
  MainThreadQueue().Post([&] { ++posted_runs; });
  MainThreadQueue().Close();
  // Would hang if the close did not wake the worker blocked in Synchronize.
  worker.join();
  EXPECT_FALSE(step_ran);
  EXPECT_EQ(refusal, texts::kMainThreadClosed);

  std::thread late([] { EXPECT_THROW(MainThreadQueue().Synchronize([] {}), EMainThreadClosed); });
  late.join();
  // The one call served is the posted one; the pending step was dropped, and the late one was
  // refused without being queued.
  EXPECT_EQ(MainThreadQueue().ServePending(), 1);
  EXPECT_EQ(posted_runs, 1);
}

TEST_F(MainThreadQueueTest, APostedCallsExceptionLeavesTheServeAndTheRestStayQueued) {
  std::vector<int> ran;
  MainThreadQueue().Post([] { throw EInvalidOperation("first"); });
  MainThreadQueue().Post([&] { ran.push_back(2); });
  // The throwing call is off the queue once its exception has left, so the next serve starts with
  // the second call and counts 1.
  EXPECT_THROW(MainThreadQueue().ServePending(), EInvalidOperation);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(MainThreadQueue().ServePending(), 1);
  EXPECT_EQ(ran, std::vector<int>{2});
}

TEST_F(MainThreadQueueTest, OnlyTheMainThreadServes) {
  std::thread worker([] {
    EXPECT_FALSE(IsMainThread());
    EXPECT_THROW(MainThreadQueue().ServePending(), EInvalidOperation);
    // The condition already holds, yet the call throws: the thread check does not depend on the
    // condition.
    EXPECT_THROW(MainThreadQueue().ServeUntil([] { return true; }), EInvalidOperation);
  });
  worker.join();
  EXPECT_TRUE(IsMainThread());
}

}  // namespace
}  // namespace mirelo
