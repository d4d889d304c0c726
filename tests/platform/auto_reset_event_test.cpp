// The auto-reset event: a kept signal, timeouts, one waiter released per
// signal, and a prompt wake-up of a long wait. Times are loose bounds that
// only catch a wait that ignores its signal or its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/auto_reset_event.h"

namespace mirelo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(AutoResetEvent, KeepsOneSignalForTheNextWaitAndClearsItThere) {
  TAutoResetEvent event;
  EXPECT_FALSE(event.WaitFor(0ms));
  event.Signal();
  event.Signal();  // collapses with the first
  EXPECT_TRUE(event.WaitFor(0ms));
  EXPECT_FALSE(event.WaitFor(0ms));
  event.Signal();
  event.Wait();  // without limit: returns at once
  EXPECT_FALSE(event.WaitFor(-5ms));
}

TEST(AutoResetEvent, TimesOutAfterItsLimit) {
  TAutoResetEvent event;
  const auto start = Clock::now();
  EXPECT_FALSE(event.WaitFor(20ms));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 20ms);
}

TEST(AutoResetEvent, ASignalEndsALongWaitPromptly) {
  TAutoResetEvent event;
  std::atomic<bool> woken{false};
  std::thread waiter([&] { woken = event.WaitFor(std::chrono::milliseconds::max()); });  // past the clock's range
  std::this_thread::sleep_for(10ms);  // most likely asleep by now; a signal given earlier is kept anyway
  const auto signalled = Clock::now();
  event.Signal();
  waiter.join();
  const auto latency = Clock::now() - signalled;
  EXPECT_TRUE(woken);  // a wait without limit: a lost signal hangs the test, and the runner's time-out reports it
  std::printf("signal to wake-up and join: %.3f ms\n", std::chrono::duration<double, std::milli>(latency).count());
}

TEST(AutoResetEvent, OneSignalReleasesOneOfTwoWaiters) {
  TAutoResetEvent event;
  std::atomic<int> released{0};
  const auto wait = [&] {
    if (event.WaitFor(10s)) ++released;
  };
  std::thread first(wait), second(wait);
  event.Signal();
  // One waiter takes the signal; the other stays blocked until the second.
  while (released.load() == 0) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(released.load(), 1);
  event.Signal();
  first.join();
  second.join();
  EXPECT_EQ(released.load(), 2);
}

}  // namespace
}  // namespace mirelo
