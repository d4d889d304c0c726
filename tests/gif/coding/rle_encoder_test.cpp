#include <gtest/gtest.h>

#include <vector>

#include "gif/coding/rle_encoder.h"
#include "tests/gif/giflib_reference.h"
#include "tests/gif/model_test_support.h"

namespace mirelo {
namespace {

using testing::Bytes;

// Two colours: clear code 4, end code 5, first free code 6, codes of 3
// bits; the decoder's table reaches 8 entries after the third code, and the
// codes widen to 4 bits. Each stream is worked out by hand from the codes
// listed (code@width).
TEST(RLEEncoder, CodeStreamsOfSmallCases) {
  struct Case {
    const char* what;
    Bytes pixels;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      // 4@3 0@3 6@3 5@3: a run of three is sent as runs of one and two.
      {"run of three", {0, 0, 0}, {0x02, 0x02, 0x84, 0x0B, 0x00}},
      // 4@3 0@3 6@3 7@3 1@4 5@4: runs of one, two, three, then the width grows.
      {"run of six", {0, 0, 0, 0, 0, 0, 1}, {0x02, 0x03, 0x84, 0x1F, 0x05, 0x00}},
      // 4@3 0@3 1@3 0@3 1@4 0@4 1@4 0@4 1@4 0@4 4@4 1@3 5@3: single pixels
      // until the ninth code forces a clear.
      {"alternating", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0x02, 0x06, 0x44, 0x10, 0x10, 0x10, 0x40, 0x29, 0x00}},
      // 4@3 0@3 6@3 1@3 6@4 6@4 5@4: the second run of zeros reuses the
      // run of two the table holds.
      {"run from the table", {0, 0, 0, 1, 0, 0, 0, 0}, {0x02, 0x03, 0x84, 0x63, 0x56, 0x00}},
      // 4@3 1@3 6@3 4@3 0@3 6@3 6@3 5@4: five zeros of a value the table
      // does not hold are cheaper after a clear.
      {"clear for a new value", {1, 1, 1, 0, 0, 0, 0, 0}, {0x02, 0x04, 0x8C, 0x09, 0xBB, 0x00, 0x00}},
      // 4@3 1@3 6@3 0@3 0@4 5@4: two zeros are cheaper as two codes.
      {"repeat for a short run", {1, 1, 1, 0, 0}, {0x02, 0x03, 0x8C, 0x01, 0x05, 0x00}},
      // 4@3 1@3 6@3 0@3 0@4 0@4 0@4 5@4: four codes cost as much as a
      // clear and three runs, and win the tie.
      {"repeat on a tie", {1, 1, 1, 0, 0, 0, 0}, {0x02, 0x04, 0x8C, 0x01, 0x00, 0x05, 0x00}},
      // 4@3 0@3 6@3 0@3 1@4 7@4 7@4 5@4: four zeros end with a single zero
      // after the run of two, which teaches the decoder a run of three;
      // six zeros are then two runs of three.
      {"remainder teaches a longer run", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {0x02, 0x04, 0x84, 0x11, 0x77, 0x05, 0x00}},
  };
  for (const Case& c : cases) {
    TRLEEncoder encoder;
    EXPECT_EQ(testing::Encode(encoder, 1, static_cast<int>(c.pixels.size()), 1, false, c.pixels, 2), c.expected)
        << c.what;
  }
}

TEST(RLEEncoder, GiflibReadsBackWhatWeWrite) {
  struct Case {
    int width, height, colors;
    testing::Pattern pattern;
  };
  const std::vector<Case> cases = {
      {1, 1, 2, testing::Pattern::kNoise},      {5, 3, 2, testing::Pattern::kRuns},
      {300, 200, 2, testing::Pattern::kMixed},  {300, 200, 3, testing::Pattern::kRuns},
      {257, 129, 16, testing::Pattern::kMixed}, {640, 480, 256, testing::Pattern::kNoise},
      {640, 480, 256, testing::Pattern::kRuns}, {1000, 1000, 256, testing::Pattern::kMixed},
      {999, 17, 129, testing::Pattern::kMixed},
  };
  uint32_t seed = 11;
  for (const Case& c : cases) {
    const Bytes pixels = testing::MakePixels(static_cast<size_t>(c.width) * c.height, c.colors, c.pattern, seed++);
    for (bool interlaced : {false, true}) {
      const Bytes file = testing::SaveFrame(c.width, c.height, c.colors, pixels, gif_encoders::kRunLength, interlaced);
      const auto decoded = testing::DecodeWithGiflib(file);
      ASSERT_TRUE(decoded.ok) << decoded.error;
      EXPECT_EQ(decoded.frames[0].indices, pixels) << c.width << " × " << c.height << ", " << c.colors << " colours";
    }
  }
}

TEST(RLEEncoder, VeryLongRunsOfOneColourAndOfAlternatingColours) {
  for (int colors : {2, 4, 256}) {
    Bytes pixels(2000 * 1000, static_cast<uint8_t>(colors - 1));
    // A second run of another colour and one of the first again, each long
    // enough to need the table several times over.
    std::fill(pixels.begin() + 700000, pixels.begin() + 1500000, 0);
    const Bytes file = testing::SaveFrame(2000, 1000, colors, pixels, gif_encoders::kRunLength);
    const auto decoded = testing::DecodeWithGiflib(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.frames[0].indices, pixels) << colors << " colours";
    EXPECT_LT(file.size(), 40000u) << "runs were not compressed";
  }
  // More pixels than one table can cover with runs of 1, 2, 3, …: the
  // table is cleared in the middle of a run.
  const Bytes huge(3000 * 3000, 1);
  const auto huge_decoded =
      testing::DecodeWithGiflib(testing::SaveFrame(3000, 3000, 2, huge, gif_encoders::kRunLength));
  ASSERT_TRUE(huge_decoded.ok) << huge_decoded.error;
  EXPECT_EQ(huge_decoded.frames[0].indices, huge);

  Bytes alternating(90000);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = static_cast<uint8_t>(i / 5 % 2);
  const auto decoded =
      testing::DecodeWithGiflib(testing::SaveFrame(300, 300, 2, alternating, gif_encoders::kRunLength));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.frames[0].indices, alternating);
}

TEST(RLEEncoder, AnIndexAtTheColourLimitStopsTheEncoder) {
  TRLEEncoder encoder;
  try {
    testing::Encode(encoder, 2, 4, 1, false, {0, 1, 3, 4}, 4);
    FAIL() << "index 4 was encoded";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
}

}  // namespace
}  // namespace mirelo
