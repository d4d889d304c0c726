// Tests that run worker threads against the main thread's queue: the test's
// own thread is the main thread and pumps the queue itself.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/main_thread_queue.h"

namespace mirelo::testing {

// Waits without limit: a step that never comes hangs the test, which the
// runner's time-out reports.
inline constexpr auto kForever = std::chrono::milliseconds::max();

class MainThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { MainThreadQueue().Open(); }
  void TearDown() override {
    MainThreadQueue().SetWakeUp(nullptr);
    MainThreadQueue().Open();
    EXPECT_EQ(MainThreadQueue().ServePending(), 0) << "calls left in the queue";
  }

  // Runs `work` on a thread of its own while this thread serves the queue,
  // until `work` has returned.
  static void RunWorkerServing(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
      MainThreadQueue().NotifyStateChanged();
    });
    MainThreadQueue().ServeUntil([&] { return done.load(); });
    worker.join();
  }
};

inline double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace mirelo::testing
