#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "gif/coding/lzw_encoder.h"
#include "tests/gif/giflib_reference.h"
#include "tests/gif/model_test_support.h"

namespace mirelo {
namespace {

using testing::Bytes;

// Packs codes least significant bit first and frames them as GIF image data.
class ExpectedStream {
 public:
  void Put(int code, int width) {
    bits_ |= static_cast<uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  Bytes Finish(int min_code_size) {
    if (count_ > 0) bytes_.push_back(static_cast<uint8_t>(bits_));
    Bytes out = {static_cast<uint8_t>(min_code_size)};
    for (size_t at = 0; at < bytes_.size(); at += 255) {
      const size_t n = std::min<size_t>(255, bytes_.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), bytes_.begin() + static_cast<long>(at), bytes_.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
    return out;
  }

 private:
  Bytes bytes_;
  uint64_t bits_ = 0;
  int count_ = 0;
};

// A sequence over 256 symbols in which no two neighbouring pairs repeat
// (a de Bruijn sequence of order 2), so LZW never finds a string longer
// than one pixel and sends every pixel as its own code.
Bytes DistinctPairs(size_t count) {
  const int k = 256;
  std::vector<int> a(2 * k + 1, 0);
  Bytes sequence;
  auto build = [&](auto&& self, int t, int p) -> void {
    if (sequence.size() >= count) return;
    if (t > 2) {
      if (2 % p == 0)
        for (int j = 1; j <= p; ++j) sequence.push_back(static_cast<uint8_t>(a[static_cast<size_t>(j)]));
      return;
    }
    a[static_cast<size_t>(t)] = a[static_cast<size_t>(t - p)];
    self(self, t + 1, p);
    for (int j = a[static_cast<size_t>(t - p)] + 1; j < k; ++j) {
      a[static_cast<size_t>(t)] = j;
      self(self, t + 1, t);
    }
  };
  build(build, 1, 1);
  sequence.resize(count);
  return sequence;
}

// Widths while the next free code is at most 512, 1024, 2048, beyond.
int WidthFor(int next_free) { return next_free <= 512 ? 9 : next_free <= 1024 ? 10 : next_free <= 2048 ? 11 : 12; }

TEST(LZWEncoder, OnePixelOfTwoColours) {
  TLZWEncoder encoder;
  EXPECT_EQ(testing::Encode(encoder, 1, 1, 1, false, {1}, 2), (Bytes{0x02, 0x02, 0x4C, 0x01, 0x00}));
}

TEST(LZWEncoder, NoPixelsGiveOnlyTheEndCode) {
  TLZWEncoder encoder;
  EXPECT_EQ(testing::Encode(encoder, 8, 0, 5, false, {}, 256), (Bytes{0x08, 0x02, 0x01, 0x01, 0x00}));
  TLZWEncoder small;
  EXPECT_EQ(testing::Encode(small, 0, 3, 0, false, {}, 1), (Bytes{0x02, 0x01, 0x05, 0x00}));
}

TEST(LZWEncoder, CodesWidenAt512AndStartOverAt4095) {
  for (size_t count : {600u, 5000u, 9000u}) {
    const Bytes pixels = DistinctPairs(count);
    ExpectedStream expected;
    expected.Put(256, 9);
    int next = 258;
    for (size_t i = 0; i + 1 < pixels.size(); ++i) {
      expected.Put(pixels[i], WidthFor(next));
      if (next == 4095) {
        expected.Put(256, 12);
        next = 258;
      } else {
        ++next;
      }
    }
    expected.Put(pixels.back(), WidthFor(next));
    expected.Put(257, WidthFor(next + 1));

    TLZWEncoder encoder;
    const Bytes written = testing::Encode(encoder, 8, static_cast<int>(count), 1, false, pixels, 256);
    ASSERT_EQ(written, expected.Finish(8)) << count << " pixels";
  }
}

TEST(LZWEncoder, AnIndexAtTheColourLimitStopsTheEncoder) {
  for (size_t bad_at : {0u, 7u}) {
    Bytes pixels(10, 3);
    pixels[bad_at] = 216;
    TLZWEncoder encoder;
    try {
      testing::Encode(encoder, 8, 10, 1, false, pixels, 216);
      FAIL() << "index 216 was encoded";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
  }
}

// Rows of an interlaced frame in the order they are stored.
std::vector<int> InterlaceOrder(int height) {
  std::vector<int> rows;
  for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
    for (int y = start; y < height; y += step) rows.push_back(y);
  return rows;
}

TEST(LZWEncoder, InterlacedFramesAreWalkedInPassOrder) {
  EXPECT_EQ(InterlaceOrder(3), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(InterlaceOrder(4), (std::vector<int>{0, 2, 1, 3}));
  const int width = 3;
  for (int height = 1; height <= 19; ++height) {
    Bytes pixels(static_cast<size_t>(width * height));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 % 251);
    Bytes reordered;
    for (int y : InterlaceOrder(height))
      reordered.insert(reordered.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    TLZWEncoder interlaced, plain;
    EXPECT_EQ(testing::Encode(interlaced, 8, width, height, true, pixels, 256),
              testing::Encode(plain, 8, width, height, false, reordered, 256))
        << "height " << height;
  }
}

TEST(LZWEncoder, GiflibReadsBackWhatWeWrite) {
  struct Case {
    int width, height, colors;
    testing::Pattern pattern;
  };
  const std::vector<Case> cases = {
      {1, 1, 2, testing::Pattern::kNoise},    {7, 5, 2, testing::Pattern::kNoise},
      {97, 31, 3, testing::Pattern::kMixed},  {333, 100, 16, testing::Pattern::kRuns},
      {640, 480, 256, testing::Pattern::kNoise}, {1000, 700, 256, testing::Pattern::kMixed},
      {4097, 3, 5, testing::Pattern::kRuns},  {512, 512, 129, testing::Pattern::kRuns},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    const Bytes pixels = testing::MakePixels(static_cast<size_t>(c.width) * c.height, c.colors, c.pattern, seed++);
    for (bool interlaced : {false, true}) {
      const Bytes file = testing::SaveFrame(c.width, c.height, c.colors, pixels, gif_encoders::kLZW, interlaced);
      const auto decoded = testing::DecodeWithGiflib(file);
      ASSERT_TRUE(decoded.ok) << decoded.error;
      ASSERT_EQ(decoded.frames.size(), 1u);
      EXPECT_EQ(decoded.frames[0].indices, pixels) << c.width << " × " << c.height << ", " << c.colors << " colours";
    }
  }
}

TEST(LZWHashTable, FindsEveryStoredKeyAndNothingElse) {
  THashTable table;
  std::set<uint32_t> stored;
  for (uint32_t i = 0; stored.size() < 3800; ++i) {
    const uint32_t key = (i * 2654435761u) & 0xFFFFF;
    if (key > 0xFFEFF || !stored.insert(key).second) continue;
    ASSERT_TRUE(table.Insert(key, static_cast<int>(key & 0xFFF)));
  }
  for (uint32_t key : stored) ASSERT_EQ(table.Lookup(key), static_cast<int>(key & 0xFFF));
  int absent = 0;
  for (uint32_t key = 0; key < 20000; ++key) {
    if (stored.count(key) != 0) continue;
    EXPECT_EQ(table.Lookup(key), -1);
    ++absent;
  }
  EXPECT_GT(absent, 0);
  table.Clear();
  EXPECT_EQ(table.Lookup(*stored.begin()), -1);
}

}  // namespace
}  // namespace mirelo
