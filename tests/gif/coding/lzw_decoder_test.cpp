#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gif/base/gif_exception.h"
#include "gif/coding/lzw_decoder.h"
#include "gif/coding/lzw_encoder.h"
#include "platform/stream.h"
#include "tests/gif/coding/lzw_reference_decoder.h"
#include "tests/gif/model_test_support.h"

namespace mirelo {
namespace {

using testing::Bytes;
using testing::LZWFrame;
using testing::LZWOutcome;

const std::string kUnderrun = gif_texts::kDecoderUnderrun;
const std::string kPremature = gif_texts::kPrematureEnd;
const std::string kCircular = gif_texts::kCircularTableEntry;
const std::string kInvalid = gif_texts::kInvalidData;

// Assembles a code stream by hand: codes packed least significant bit first,
// each at the width a decoder reads it (the table gains an entry for every
// code but the first after a clear; the width grows when the table reaches
// the next power of two, up to 12 bits), then framed as image data.
class CodeStream {
 public:
  explicit CodeStream(int min_code_size) : minCodeSize_(min_code_size), clear_(1 << min_code_size) { Reset(); }

  int Clear() const { return clear_; }
  int End() const { return clear_ + 1; }
  int FreeCode() const { return free_; }

  CodeStream& Codes(std::initializer_list<int> codes) {
    for (int code : codes) Put(code);
    return *this;
  }
  CodeStream& Put(int code) {
    Raw(code, width_);
    if (code == clear_) {
      Reset();
    } else if (code == clear_ + 1) {
    } else if (afterClear_) {
      afterClear_ = false;
    } else if (free_ < 4096) {
      ++free_;
      if (free_ >= limit_ && limit_ < 4096) {
        limit_ *= 2;
        ++width_;
      }
    }
    return *this;
  }
  // Bits outside the code sequence (padding with a chosen value).
  CodeStream& Raw(int value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (bitCount_ % 8 == 0) packed_.push_back(0);
      packed_.back() = static_cast<uint8_t>(packed_.back() | (((value >> i) & 1) << (bitCount_ % 8)));
      ++bitCount_;
    }
    return *this;
  }
  const Bytes& Packed() const { return packed_; }

  // The code size byte, sub-blocks of `block` bytes and the terminator.
  Bytes Data(size_t block = 255, bool terminator = true) const {
    return Frame(static_cast<uint8_t>(minCodeSize_), packed_, block, terminator);
  }

  static Bytes Frame(uint8_t code_size, const Bytes& packed, size_t block, bool terminator = true) {
    Bytes out = {code_size};
    for (size_t at = 0; at < packed.size(); at += block) {
      const size_t n = std::min(block, packed.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + n));
    }
    if (terminator) out.push_back(0);
    return out;
  }

 private:
  void Reset() {
    width_ = minCodeSize_ + 1;
    limit_ = 2 * clear_;
    free_ = clear_ + 2;
    afterClear_ = true;
  }

  int minCodeSize_;
  int clear_;
  int width_ = 0;
  int limit_ = 0;
  int free_ = 0;
  bool afterClear_ = true;
  Bytes packed_;
  size_t bitCount_ = 0;
};

Bytes With(Bytes data, const Bytes& tail) {
  data.insert(data.end(), tail.begin(), tail.end());
  return data;
}

// The packed bytes of image data, its sub-blocks joined.
Bytes Unblock(const Bytes& data) {
  Bytes packed;
  for (size_t at = 1; at < data.size() && data[at] != 0; at += 1 + data[at])
    packed.insert(packed.end(), data.begin() + static_cast<long>(at + 1),
                  data.begin() + static_cast<long>(at + 1 + data[at]));
  return packed;
}

struct EdgeCase {
  const char* name;
  LZWFrame frame;
  Bytes data;
  Bytes pixels;
  std::vector<std::string> warnings;
  int64_t position;  // where the stream is left
  std::string error;
};

void Check(const EdgeCase& c) {
  SCOPED_TRACE(c.name);
  const LZWOutcome outcome = testing::DecodeLZW(c.data, c.frame);
  EXPECT_EQ(outcome.pixels, c.pixels);
  EXPECT_EQ(outcome.warnings, c.warnings);
  EXPECT_EQ(outcome.position, c.position);
  EXPECT_EQ(outcome.error, c.error);
  EXPECT_EQ(testing::CompareWithReference(c.data, c.frame), "");
}

// Image data of s = 2 (clear 4, end 5, 3-bit codes up to entry 7).
CodeStream Two() { return CodeStream(2); }

TEST(LZWDecoder, LenientEnds) {
  const Bytes two_codes = Two().Codes({4, 1, 2, 3, 5}).Data();
  // Codes 4 1 2 3 of three bits, then 1 2 (and a lost 3) of four.
  CodeStream truncated = Two();
  truncated.Codes({4, 1, 2, 3, 1, 2, 3});
  Bytes premature = {2, 10};
  premature.insert(premature.end(), truncated.Packed().begin(), truncated.Packed().end());
  const Bytes no_end_code = Two().Codes({4, 1, 2, 3}).Data();
  // The same without its terminator: the data stop where a size is due.
  const Bytes cut_at_a_size = Bytes(no_end_code.begin(), no_end_code.end() - 1);

  // Pixels that only the fill value gives, because the data stopped, are
  // reported; an end code that comes early is the writer's choice and is not.
  const std::vector<EdgeCase> cases = {
      {"no data at all", {3, 2, false, 0}, {}, Bytes(6, 0), {kPremature}, 0, ""},
      {"only the code size byte", {3, 2, false, 0}, {8}, Bytes(6, 0), {kPremature}, 1, ""},
      {"only the code size byte, transparent", {3, 2, false, 5}, {8}, Bytes(6, 5), {kPremature}, 1, ""},
      {"no data for a frame without pixels", {0, 2, false, 0}, {}, {}, {}, 0, ""},
      {"data that stop where a sub-block size is due",
       {4, 1, false, 9},
       cut_at_a_size,
       {1, 2, 3, 9},
       {kPremature},
       static_cast<int64_t>(cut_at_a_size.size()),
       ""},
      {"data that stop after the last pixel",
       {3, 1, false, 9},
       cut_at_a_size,
       {1, 2, 3},
       {},
       static_cast<int64_t>(cut_at_a_size.size()),
       ""},
      {"end code half way, transparent fill",
       {4, 2, false, 7},
       With(two_codes, {0x3B}),
       {1, 2, 3, 7, 7, 7, 7, 7},
       {},
       static_cast<int64_t>(two_codes.size()),
       ""},
      // The code ending exactly at the last byte asks for the next sub-block
      // first, and the stream ends there.
      {"sub-block longer than the stream",
       {8, 1, false, 0},
       premature,
       {1, 2, 3, 1, 2, 0, 0, 0},
       {kPremature},
       static_cast<int64_t>(premature.size()),
       ""},
      // The four padding bits after code 3 still make one 4-bit code (0);
      // then the codes are used up.
      {"codes used up after the terminator",
       {8, 1, false, 9},
       no_end_code,
       {1, 2, 3, 0, 9, 9, 9, 9},
       {kUnderrun, kUnderrun},
       static_cast<int64_t>(no_end_code.size()),
       ""},
  };
  for (const EdgeCase& c : cases) Check(c);
}

TEST(LZWDecoder, RowOrderAndCodes) {
  const Bytes five = CodeStream(3).Codes({8, 0, 1, 2, 3, 4, 9}).Data();
  const Bytes three = Two().Codes({4, 1, 2, 3, 5}).Data();
  const Bytes clears = Two().Codes({4, 4, 4, 1, 6, 4, 4, 2, 6, 5}).Data();
  // 6 = [1 2], 7 = [2 1]; 8 is the free code: [1 2] and its first value.
  const Bytes free_code = Two().Codes({4, 1, 2, 6, 8, 5}).Data();
  const std::vector<EdgeCase> cases = {
      {"interlaced 1 x 5", {1, 5, true, 0}, five, {0, 3, 2, 4, 1}, {}, static_cast<int64_t>(five.size()), ""},
      {"interlaced height 1", {3, 1, true, 0}, three, {1, 2, 3}, {}, static_cast<int64_t>(three.size()), ""},
      {"repeated clear codes",
       {6, 1, false, 0},
       clears,
       {1, 1, 1, 2, 2, 2},
       {},
       static_cast<int64_t>(clears.size()),
       ""},
      {"code equal to the free code",
       {10, 1, false, 0},
       free_code,
       {1, 2, 1, 2, 1, 2, 1, 0, 0, 0},
       {},
       static_cast<int64_t>(free_code.size()),
       ""},
  };
  for (const EdgeCase& c : cases) Check(c);
}

TEST(LZWDecoder, FullTableKeepsTwelveBitCodesUntilAClear) {
  // Literals 0 1 2 3 0 1 … make entry 6 + j the pair (literal j, literal
  // j + 1) until entry 4095; further codes add nothing.
  CodeStream codes = Two();
  codes.Put(4);
  Bytes expected;
  const int literals = 4096 - 6 + 1;
  for (int i = 0; i < literals; ++i) {
    codes.Put(i % 4);
    expected.push_back(static_cast<uint8_t>(i % 4));
  }
  ASSERT_EQ(codes.FreeCode(), 4096);
  // At 12 bits: entry 4095, entry 6, literal 3 (no entry 4096 is made), a
  // clear, then 3-bit codes again.
  codes.Codes({4095, 6, 3, 4, 2, 1, 5});
  const int last = literals - 1;
  for (int v : {(last - 1) % 4, last % 4, 0, 1, 3, 2, 1}) expected.push_back(static_cast<uint8_t>(v));
  const Bytes data = codes.Data();
  Check({"full table",
         {static_cast<int>(expected.size()), 1, false, 0},
         data,
         expected,
         {},
         static_cast<int64_t>(data.size()),
         ""});
}

TEST(LZWDecoder, SurplusDataIsSkippedOnlyAfterTheEndCode) {
  // Codes 4 1 2 3 5 fill exactly two bytes.
  const Bytes codes = Two().Codes({4, 1, 2, 3, 5}).Data();
  ASSERT_EQ(codes, (Bytes{2, 2, 0x8C, 0x56, 0}));
  const Bytes junk_block = {3, 0xAA, 0xBB, 0xCC};
  // Two codes 4 1 2 for a 2-pixel frame, then the end code; a surplus
  // sub-block follows before the terminator.
  CodeStream exact = Two();
  exact.Codes({4, 1, 2, 5});
  Bytes exact_data = CodeStream::Frame(2, exact.Packed(), 255, false);
  const int64_t after_exact = static_cast<int64_t>(exact_data.size() + junk_block.size() + 1);
  exact_data = With(With(exact_data, junk_block), {0, 0x3B});

  const std::vector<EdgeCase> cases = {
      {"pixels end with the end code: surplus sub-blocks skipped",
       {2, 1, false, 0},
       exact_data,
       {1, 2},
       {},
       after_exact,
       ""},
      {"surplus pixel code after the last pixel: the stream stays on the terminator",
       {2, 1, false, 0},
       With(codes, {0x3B}),
       {1, 2},
       {},
       4,
       ""},
      {"last string cut off: nothing more is read",
       {3, 1, false, 0},
       With(Two().Codes({4, 1, 2, 6, 5}).Data(), {0x3B}),
       {1, 2, 1},
       {},
       4,
       ""},
      {"last string ends on the last pixel: the end code is read",
       {4, 1, false, 0},
       With(Two().Codes({4, 1, 2, 6, 5}).Data(), {0x3B}),
       {1, 2, 1, 2},
       {},
       5,
       ""},
  };
  for (const EdgeCase& c : cases) Check(c);
}

TEST(LZWDecoder, EndCodeSkipsLargeSurplusAcrossReadAhead) {
  Bytes data = CodeStream::Frame(2, Two().Codes({4, 1, 5}).Packed(), 255, false);
  for (int i = 0; i < 300; ++i) {
    data.push_back(255);
    data.insert(data.end(), 255, static_cast<uint8_t>(i));
  }
  data.push_back(0);
  const int64_t after = static_cast<int64_t>(data.size());
  data.push_back(0x3B);
  Check({"early end code, 75 kB of surplus", {2, 2, false, 4}, data, {1, 4, 4, 4}, {}, after, ""});
}

TEST(LZWDecoder, UnsafeDataIsRefused) {
  // A loop through two entries: code 12 (beyond the free code 10) is
  // decoded as [0 0] and made the prefix of entry 11 = (12, 0); literal 1
  // then makes entry 12 = (11, 1).
  const Bytes two_loop = CodeStream(3).Codes({8, 0, 12, 11, 1, 12, 9}).Data();
  // Entry 11 made with itself as prefix.
  const Bytes self_loop = CodeStream(3).Codes({8, 0, 11, 1, 11, 9}).Data();
  // 9-bit codes: a clear and literal 1 in a 3-byte sub-block, six padding
  // bits of 5, the terminator. A code completed from older bytes would be
  // the literal 5.
  CodeStream cut = CodeStream(8);
  cut.Codes({256, 1}).Raw(5, 6);
  const Bytes cut_code = cut.Data();
  const Bytes end_first = With(Two().Codes({4, 5}).Data(), {});
  Bytes table_code_first = CodeStream::Frame(2, Two().Codes({4, 6}).Packed(), 255, false);
  table_code_first = With(With(table_code_first, {2, 0x11, 0x22}), {0});

  const std::vector<EdgeCase> cases = {
      {"code size 12", {2, 2, false, 3}, {12, 2, 0x00, 0x10, 0}, Bytes(4, 3), {}, 1, kInvalid},
      {"code size 255", {2, 2, false, 3}, {255}, Bytes(4, 3), {}, 1, kInvalid},
      {"loop through two entries",
       {16, 1, false, 9},
       two_loop,
       {0, 0, 0, 0, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9},
       {},
       6,
       kCircular},
      {"loop met by the code after the last pixel",
       {7, 1, false, 9},
       two_loop,
       {0, 0, 0, 0, 0, 0, 1},
       {},
       6,
       kCircular},
      {"entry that is its own prefix", {8, 1, false, 9}, self_loop, {0, 0, 0, 1, 9, 9, 9, 9}, {}, 5, kCircular},
      {"no code from stale bytes after the terminator",
       {4, 1, false, 9},
       cut_code,
       {1, 9, 9, 9},
       {kUnderrun},
       static_cast<int64_t>(cut_code.size()),
       ""},
      {"end code first",
       {2, 2, false, 3},
       With(end_first, {0x3B}),
       Bytes(4, 3),
       {},
       static_cast<int64_t>(end_first.size()),
       ""},
      {"table code first",
       {2, 2, false, 3},
       With(table_code_first, {0x3B}),
       Bytes(4, 3),
       {},
       static_cast<int64_t>(table_code_first.size()),
       ""},
      {"table code first after a later clear",
       {4, 1, false, 3},
       With(Two().Codes({4, 1, 2, 4, 7, 1, 5}).Data(), {0x3B}),
       {1, 2, 3, 3},
       {},
       6,
       ""},
  };
  for (const EdgeCase& c : cases) Check(c);
}

// One frame of `pixels` written by our encoder.
Bytes EncodeOurs(int code_size, int width, int height, bool interlaced, const Bytes& pixels) {
  TLZWEncoder encoder;
  return testing::Encode(encoder, code_size, width, height, interlaced, pixels, 1 << code_size);
}

struct MemoryOutput {
  Bytes bytes;
};

int WriteToMemory(GifFileType* file, const GifByteType* data, int count) {
  auto* out = static_cast<MemoryOutput*>(file->UserData);
  out->bytes.insert(out->bytes.end(), data, data + count);
  return count;
}

// The same frame written by giflib's encoder: the image data of its file.
Bytes EncodeGiflib(int code_size, int width, int height, bool interlaced, const Bytes& pixels) {
  const int colors = 1 << code_size;
  std::vector<GifColorType> table(static_cast<size_t>(colors));
  MemoryOutput out;
  int error = 0;
  GifFileType* file = EGifOpen(&out, &WriteToMemory, &error);
  ColorMapObject* map = GifMakeMapObject(colors, table.data());
  bool ok = file != nullptr && EGifPutScreenDesc(file, width, height, code_size, 0, map) == GIF_OK &&
            EGifPutImageDesc(file, 0, 0, width, height, interlaced, nullptr) == GIF_OK;
  // giflib takes the rows in the order they are stored.
  std::vector<int> rows;
  if (interlaced) {
    for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
      for (int y = start; y < height; y += step) rows.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) rows.push_back(y);
  }
  for (int y : rows) {
    Bytes row(pixels.begin() + static_cast<long>(y) * width, pixels.begin() + static_cast<long>(y + 1) * width);
    ok = ok && EGifPutLine(file, row.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  if (file != nullptr) EGifCloseFile(file, &error);
  EXPECT_TRUE(ok);
  // Screen descriptor and global table, then the image descriptor.
  const size_t data_at = 13 + 3 * static_cast<size_t>(colors) + 10;
  EXPECT_EQ(out.bytes.at(data_at - 10), 0x2C);
  return Bytes(out.bytes.begin() + static_cast<long>(data_at), out.bytes.end() - 1);
}

TEST(LZWDecoder, RoundTripsThroughOurEncoderAndGiflibs) {
  struct Size {
    int width, height;
    testing::Pattern pattern;
  };
  const std::vector<Size> sizes = {{1, 1, testing::Pattern::kNoise},     {3, 7, testing::Pattern::kNoise},
                                   {17, 5, testing::Pattern::kRuns},     {1, 37, testing::Pattern::kMixed},
                                   {64, 64, testing::Pattern::kNoise},   {300, 200, testing::Pattern::kMixed},
                                   {1000, 700, testing::Pattern::kRuns}, {777, 301, testing::Pattern::kNoise}};
  uint32_t seed = 1;
  for (int code_size = 2; code_size <= 8; ++code_size) {
    for (const Size& size : sizes) {
      const Bytes pixels =
          testing::MakePixels(static_cast<size_t>(size.width) * size.height, 1 << code_size, size.pattern, seed++);
      for (bool interlaced : {false, true}) {
        for (bool giflib : {false, true}) {
          const Bytes data =
              (giflib ? EncodeGiflib : EncodeOurs)(code_size, size.width, size.height, interlaced, pixels);
          const LZWOutcome outcome =
              testing::DecodeLZW(With(data, {0x3B}), {size.width, size.height, interlaced, 0xEE});
          const std::string what = std::string(giflib ? "giflib " : "ours ") + std::to_string(size.width) + " x " +
                                   std::to_string(size.height) + ", code size " + std::to_string(code_size) +
                                   (interlaced ? ", interlaced" : "");
          ASSERT_EQ(outcome.pixels, pixels) << what;
          EXPECT_EQ(outcome.position, static_cast<int64_t>(data.size())) << what;
          EXPECT_TRUE(outcome.warnings.empty() && outcome.error.empty()) << what;
        }
      }
    }
  }
}

TEST(LZWDecoder, CodesSpanningSmallSubBlocks) {
  const Bytes pixels = testing::MakePixels(200 * 150, 256, testing::Pattern::kMixed, 7);
  const Bytes packed = Unblock(EncodeOurs(8, 200, 150, false, pixels));
  for (size_t block : {1u, 2u, 3u, 7u, 254u}) {
    const Bytes data = CodeStream::Frame(8, packed, block);
    const LZWOutcome outcome = testing::DecodeLZW(data, {200, 150, false, 0});
    EXPECT_EQ(outcome.pixels, pixels) << block << "-byte sub-blocks";
    EXPECT_EQ(outcome.position, static_cast<int64_t>(data.size())) << block << "-byte sub-blocks";
  }
}

TEST(LZWDecoder, EveryPrefixOfAFrameDecodesCleanly) {
  for (bool interlaced : {false, true}) {
    const Bytes pixels = testing::MakePixels(40 * 30, 16, testing::Pattern::kRuns, 3);
    const Bytes data = EncodeOurs(4, 40, 30, interlaced, pixels);
    for (size_t length = 0; length <= data.size(); ++length) {
      const std::span<const uint8_t> prefix(data.data(), length);
      const LZWFrame frame{40, 30, interlaced, 0xEE};
      ASSERT_EQ(testing::DecodeLZW(prefix, frame).error, "") << length << " bytes";
      ASSERT_EQ(testing::CompareWithReference(prefix, frame), "") << length << " bytes";
    }
  }
}

// Random code streams: valid codes, codes past the free code, clears and
// end codes, in random sub-block sizes, against the reference decoder.
TEST(LZWDecoder, AgreesWithTheReferenceOnCorruptStreams) {
  std::mt19937 random(12345);
  for (int round = 0; round < 4000; ++round) {
    const int code_size = static_cast<int>(random() % 12);
    CodeStream codes(code_size);
    const int count = static_cast<int>(random() % 400);
    const int spread = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const uint32_t pick = random() % 100;
      int code = 0;
      if (pick < 2)
        code = codes.Clear();
      else if (pick < 3)
        code = codes.End();
      else if (pick < 40)
        code = static_cast<int>(random() % static_cast<uint32_t>(codes.Clear()));
      else
        code = std::min(4095, codes.FreeCode() - 1 - spread + static_cast<int>(random() % (2 * spread + 3)));
      codes.Put(std::max(code, 0));
    }
    Bytes data =
        CodeStream::Frame(static_cast<uint8_t>(code_size), codes.Packed(), 1 + random() % 255, random() % 4 != 0);
    if (random() % 3 == 0) data.resize(random() % (data.size() + 1));
    data.push_back(0x3B);
    const LZWFrame frame{1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 30), random() % 2 == 0,
                         static_cast<uint8_t>(random())};
    ASSERT_EQ(testing::CompareWithReference(data, frame), "") << "round " << round;
  }
}

}  // namespace
}  // namespace mirelo
