#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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
      {1, 1, 2, testing::Pattern::kNoise},       {7, 5, 2, testing::Pattern::kNoise},
      {97, 31, 3, testing::Pattern::kMixed},     {333, 100, 16, testing::Pattern::kRuns},
      {640, 480, 256, testing::Pattern::kNoise}, {1000, 700, 256, testing::Pattern::kMixed},
      {4097, 3, 5, testing::Pattern::kRuns},     {512, 512, 129, testing::Pattern::kRuns},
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

// A literal LZW encoder over the classic string table: 8009 slots of
// (key × 4096) + code, start slot (key XOR key >> 4) modulo 8009, next slot
// 8008 after 0 and twice the last modulo 8009 otherwise. A key whose probes
// find no empty slot starts the table over, as a full table does.
class ClassicEncoder {
 public:
  static constexpr uint32_t kSlots = 8009;
  static constexpr uint32_t kEmpty = 0xFFFFF;

  ClassicEncoder(int min_code_size, uint8_t first_pixel)
      : minCodeSize_(min_code_size), clear_(1 << min_code_size), width_(min_code_size + 1) {
    Put(clear_);
    Reset();
    prefix_ = first_pixel;
  }
  void Feed(uint8_t pixel) {
    const uint32_t key = Key(pixel);
    uint32_t slot = 0;
    const int code = Find(key, slot);
    if (code >= 0) {
      prefix_ = static_cast<uint32_t>(code);
      return;
    }
    Put(static_cast<int>(prefix_));
    prefix_ = pixel;
    if (next_ < 4095 && slot != kSlots) {
      slots_[slot] = (key << 12) | static_cast<uint32_t>(next_);
      ++next_;
      return;
    }
    if (slot == kSlots) ++keysWithoutSlot;
    Put(clear_);
    Reset();
  }
  Bytes Finish() {
    Put(static_cast<int>(prefix_));
    Put(clear_ + 1);
    return stream_.Finish(minCodeSize_);
  }
  // Whether `pixel` next extends the current string.
  bool Extends(uint8_t pixel) const {
    uint32_t slot = 0;
    return Find(Key(pixel), slot) >= 0;
  }
  static uint32_t StartSlot(uint32_t key) { return (key ^ (key >> 4)) % kSlots; }
  uint32_t Key(uint8_t pixel) const { return (prefix_ << 8) | pixel; }

  int keysWithoutSlot = 0;

 private:
  int Find(uint32_t key, uint32_t& empty) const {
    uint32_t h = StartSlot(key);
    for (uint32_t probes = 0; probes < kSlots; ++probes) {
      const uint32_t entry = slots_[h];
      if ((entry >> 12) == key) return static_cast<int>(entry & 0xFFF);
      if ((entry >> 12) == kEmpty) {
        empty = h;
        return -1;
      }
      h = h == 0 ? kSlots - 1 : 2 * h % kSlots;
    }
    empty = kSlots;
    return -1;
  }
  void Put(int code) {
    expected_.push_back(code);
    stream_.Put(code, width_);
    if (code == clear_) {
      width_ = minCodeSize_ + 1;
    } else if (next_ >= (1 << width_) && width_ < 12) {
      ++width_;
    }
  }
  void Reset() {
    slots_.assign(kSlots, 0xFFFFFFFFu);
    next_ = clear_ + 2;
  }

  int minCodeSize_;
  int clear_;
  int width_;
  int next_ = 0;
  uint32_t prefix_ = 0;
  std::vector<uint32_t> slots_;
  std::vector<int> expected_;
  ExpectedStream stream_;
};

Bytes EncodeClassic(int min_code_size, const Bytes& pixels, int* keys_without_slot = nullptr) {
  ClassicEncoder classic(min_code_size, pixels[0]);
  for (size_t i = 1; i < pixels.size(); ++i) classic.Feed(pixels[i]);
  if (keys_without_slot != nullptr) *keys_without_slot = classic.keysWithoutSlot;
  return classic.Finish();
}

// Strings of every length and every table state: the codes must be those of
// the classic table, byte for byte (a string table that missed a stored
// string would still write valid, only longer, data).
TEST(LZWEncoder, EmitsTheCodesOfTheClassicStringTable) {
  uint32_t seed = 5;
  for (int code_size = 2; code_size <= 8; ++code_size) {
    for (testing::Pattern pattern : {testing::Pattern::kNoise, testing::Pattern::kRuns, testing::Pattern::kMixed}) {
      const Bytes pixels = testing::MakePixels(300 * 200, 1 << code_size, pattern, seed++);
      TLZWEncoder encoder;
      ASSERT_EQ(testing::Encode(encoder, code_size, 300, 200, false, pixels, 1 << code_size),
                EncodeClassic(code_size, pixels))
          << "code size " << code_size << ", pattern " << static_cast<int>(pattern);
    }
  }
}

// Pixels chosen so that every new string's probes run through the half of
// the classic table that doubling reaches from slot 1, until that half is
// full: the next such string finds no slot and the table starts over there,
// with room left elsewhere.
TEST(LZWEncoder, StartsOverWhereTheClassicTableFindsNoSlot) {
  std::vector<bool> doubling_half(ClassicEncoder::kSlots, false);
  for (uint32_t h = 1; !doubling_half[h]; h = 2 * h % ClassicEncoder::kSlots) doubling_half[h] = true;
  for (int code_size : {5, 6}) {
    const int colors = 1 << code_size;
    ClassicEncoder chooser(code_size, 0);
    Bytes pixels = {0};
    std::mt19937 random(static_cast<uint32_t>(code_size));
    while (pixels.size() < 60000) {
      // A pixel whose new string lands in the doubling half, else one that
      // extends the string, else any.
      const auto offset = static_cast<int>(random() % static_cast<uint32_t>(colors));
      int chosen = -1;
      for (int i = 0; i < colors && chosen < 0; ++i) {
        const auto p = static_cast<uint8_t>((offset + i) % colors);
        if (!chooser.Extends(p) && doubling_half[ClassicEncoder::StartSlot(chooser.Key(p))]) chosen = p;
      }
      for (int i = 0; i < colors && chosen < 0; ++i) {
        const auto p = static_cast<uint8_t>((offset + i) % colors);
        if (chooser.Extends(p)) chosen = p;
      }
      if (chosen < 0) chosen = offset;
      pixels.push_back(static_cast<uint8_t>(chosen));
      chooser.Feed(static_cast<uint8_t>(chosen));
    }
    int keys_without_slot = 0;
    const Bytes expected = EncodeClassic(code_size, pixels, &keys_without_slot);
    EXPECT_GT(keys_without_slot, 0) << "code size " << code_size << ": the doubling half never filled";
    TLZWEncoder encoder;
    EXPECT_EQ(testing::Encode(encoder, code_size, static_cast<int>(pixels.size()), 1, false, pixels, colors), expected)
        << "code size " << code_size;
  }
}

}  // namespace
}  // namespace mirelo
