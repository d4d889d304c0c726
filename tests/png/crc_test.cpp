/*
 * Checks the codec's CRC-32 against known values, against zlib and on several threads. UpdateCrc
 * takes the running register and a piece of data and returns the new register, so a long input can
 * be fed in pieces starting from kCrcStart. The complement of the last register is the CRC, which
 * ChunkCrc returns directly for a type and its data.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "png/crc.h"

namespace mirelo {
namespace {

// A view, not a copy: the text must outlive the span.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc, KnownValues) {
  EXPECT_EQ(~UpdateCrc(kCrcStart, Bytes("123456789")), 0xCBF43926u);  // the CRC-32 check value
  const std::array<uint8_t, 4> iend{'I', 'E', 'N', 'D'};
  EXPECT_EQ(ChunkCrc(iend, {}), 0xAE426082u);
}

// Every length and alignment around the eight-byte steps, against zlib's own
// CRC-32, fed in one piece and in uneven pieces.
TEST(Crc, MatchesZlibForAnyLengthAndSplit) {
  std::mt19937 random(7);
  std::vector<uint8_t> data(1000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length = 0; length + offset <= 80; ++length) {
      const std::span<const uint8_t> part(data.data() + offset, length);
      const uLong expected = crc32(0, part.data(), static_cast<uInt>(part.size()));
      ASSERT_EQ(~UpdateCrc(kCrcStart, part), expected) << "offset " << offset << " length " << length;
    }
  }
  uint32_t reg = kCrcStart;
  // The pieces grow from 1 to 13 bytes and then start again at 1; min cuts the last one to what is
  // left.
  for (size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step % 13 + 1)
    reg = UpdateCrc(reg, std::span<const uint8_t>(data).subspan(pos, std::min(step, data.size() - pos)));
  EXPECT_EQ(~reg, crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// The converter computes CRCs on several threads at once.
TEST(Crc, SameResultOnConcurrentThreads) {
  std::vector<uint8_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  const uLong expected = crc32(0, data.data(), static_cast<uInt>(data.size()));
  std::vector<uint32_t> results(4);
  std::vector<std::thread> threads;
  // Each thread writes only its own element. t is captured by value because the loop changes it
  // while the threads run.
  for (size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] { results[t] = ~UpdateCrc(kCrcStart, data); });
  for (auto& thread : threads) thread.join();
  for (uint32_t r : results) EXPECT_EQ(r, expected);
}

}  // namespace
}  // namespace mirelo
