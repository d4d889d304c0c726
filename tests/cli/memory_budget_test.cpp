// The batch's memory budget, sizes as the option takes them, and how many
// workers a batch starts.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "cli/batch.h"
#include "cli/memory_budget.h"
#include "platform/exceptions.h"

namespace mirelo::cli {
namespace {

TEST(MemoryBudget, SizesWithUnits) {
  // Units are powers of 1024 in either case, and a fraction is allowed: 1.5G is 3 << 29, or
  // 1610612736 bytes.
  const std::pair<const char*, uint64_t> good[] = {
      {"65536", 65536},           {"512K", 512u << 10},        {"512k", 512u << 10},
      {"512M", 512u << 20},       {"2G", uint64_t{2} << 30},   {"2GiB", uint64_t{2} << 30},
      {"2gb", uint64_t{2} << 30}, {"1.5G", uint64_t{3} << 29}, {"1T", uint64_t{1} << 40},
  };
  for (const auto& [text, bytes] : good) EXPECT_EQ(ParseByteSize(text), bytes) << text;
  // Zero is refused with or without a unit, and so is 99999999999T, whose byte count would not fit
  // in 64 bits.
  for (const char* bad : {"", "0", "0M", "G", "-1G", "2X", "2 G", "2Gx", "1e3", "0x10", "99999999999T", " 2G", "nan"})
    EXPECT_FALSE(ParseByteSize(bad).has_value()) << bad;
  EXPECT_EQ(ByteSizeText(800), "800 bytes");
  EXPECT_EQ(ByteSizeText(512u << 20), "512 MiB");
  EXPECT_EQ(ByteSizeText(uint64_t{3} << 29), "1.5 GiB");
  EXPECT_GT(DefaultMemoryLimit(), uint64_t{16} << 20);
}

TEST(MemoryBudget, APictureLargerThanTheWholeBudgetFailsAtOnce) {
  MemoryBudget budget(100);
  // The budget is already full here, so a request that waited for room would hang the test. 101
  // bytes can never fit into 100, so Reserve has to throw.
  const auto held = budget.Reserve(100);
  try {
    (void)budget.Reserve(101);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "needs about 101 bytes of memory, more than the limit of 100 bytes (--memory-limit)");
  }
  EXPECT_EQ(ConversionMemory(std::nullopt, 10, 12345), 12345u);  // an unreadable header: runs alone
  EXPECT_EQ(ConversionMemory(PictureProbe{UINT32_MAX, UINT32_MAX, UINT64_MAX}, 10, 12345), UINT64_MAX);
}

TEST(MemoryBudget, AWorkerWaitsUntilThePicturesInFlightLeaveRoom) {
  std::promise<void> second_waits;
  // The callback runs when a Reserve has to wait. A promise can be set once, so another wait later
  // in this test would throw.
  MemoryBudget budget(100, [&] { second_waits.set_value(); });
  auto first = budget.Reserve(60);
  std::atomic<bool> second_admitted{false};
  std::thread second([&] {
    const auto reservation = budget.Reserve(60);
    second_admitted = true;
  });
  // The second worker has reached its wait: only the release can let it on.
  second_waits.get_future().wait();
  EXPECT_FALSE(second_admitted);
  // 60 and 60 exceed 100, so the second worker gets in once these bytes are given back.
  first.reset();
  second.join();
  EXPECT_TRUE(second_admitted);
  // Both fit together when they fit, without waiting.
  const auto a = budget.Reserve(50);
  const auto b = budget.Reserve(50);
}

TEST(MemoryBudget, NeverMoreWorkersThanFiles) {
  struct Case {
    unsigned jobs;
    size_t files;
    unsigned workers;
  };
  // The smaller of jobs and files wins, but an empty batch still gets one worker.
  for (const Case& c : {Case{4, 2, 2}, Case{4, 0, 1}, Case{1, 9, 1}, Case{8, 8, 8}, Case{3, 100, 3}})
    EXPECT_EQ(WorkerCount(c.jobs, c.files), c.workers) << c.jobs << " jobs, " << c.files << " files";
}

}  // namespace
}  // namespace mirelo::cli
