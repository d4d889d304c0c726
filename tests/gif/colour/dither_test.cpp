// Dither engines: the serpentine walk, where each kernel puts a pixel's
// error, the rounding, the clamping and column skipping.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "gif/colour/dither.h"

namespace mirelo {
namespace {

// Maps every colour to itself, except the pixel marked by green 255, whose
// red becomes `marked_becomes`. The marked pixel is then the only source of
// error, and the reds the other pixels are looked up with show where its
// error went, in whole units after the engine's rounding.
class ProbeLookup : public TColorLookup {
 public:
  explicit ProbeLookup(uint8_t marked_becomes) : TColorLookup(256), marked_becomes_(marked_becomes) {}
  TMappedColor MapColor(uint8_t red, uint8_t green, uint8_t blue) override {
    requests.push_back(TRGBQuad::FromRGB(red, green, blue));
    if (green == 255) return TMappedColor{1, TRGBQuad::FromRGB(marked_becomes_, green, blue)};
    return TMappedColor{0, TRGBQuad::FromRGB(red, green, blue)};
  }
  std::vector<TRGBQuad> requests;

 private:
  uint8_t marked_becomes_;
};

using EngineFactory = std::function<std::unique_ptr<TDitherEngine>(int width, TColorLookup& lookup)>;

template <typename Engine>
EngineFactory Make() {
  return [](int width, TColorLookup& lookup) { return std::make_unique<Engine>(width, lookup); };
}

struct Impulse {
  int x;
  int y;
  uint8_t red;      // the marked pixel's red
  uint8_t becomes;  // the red of the palette colour it is given
};

// Walks a width × height image whose pixels have red `base` except the
// marked one, and returns the red every pixel was looked up with, rows from
// the top.
std::vector<int> AdjustedReds(const EngineFactory& make, int width, int height, uint8_t base, Impulse impulse) {
  ProbeLookup lookup(impulse.becomes);
  auto engine = make(width, lookup);
  std::vector<int> reds(static_cast<size_t>(width * height), -1);
  for (int y = 0; y < height; ++y) {
    for (int x = engine->Column(); x >= 0 && x < width; x = engine->Column()) {
      const bool marked = x == impulse.x && y == impulse.y;
      engine->DitherPixel(marked ? impulse.red : base, marked ? 255 : 0, 0);
      reds[static_cast<size_t>(y * width + x)] = lookup.requests.back().red;
    }
    engine->NextRow();
  }
  return reds;
}

TEST(DitherEngine, RowsAlternateInDirectionWithoutDiffusion) {
  ProbeLookup lookup(0);
  TDitherEngine engine(3, lookup);
  std::vector<int> columns;
  std::vector<int> directions;
  for (int y = 0; y < 3; ++y) {
    directions.push_back(engine.Direction());
    while (engine.Column() >= 0 && engine.Column() < 3) {
      columns.push_back(engine.Column());
      engine.DitherPixel(static_cast<uint8_t>(10 * y + engine.Column()), 0, 0);
    }
    engine.NextRow();
  }
  EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 1, 2}));
  EXPECT_EQ(directions, (std::vector<int>{1, -1, 1}));
  // Without diffusion every pixel is looked up with its own colour.
  std::vector<int> reds;
  for (const auto& r : lookup.requests) reds.push_back(r.red);
  EXPECT_EQ(reds, (std::vector<int>{0, 1, 2, 12, 11, 10, 20, 21, 22}));
}

// The expected rows are laid out as the image: one line per row.
// clang-format off
TEST(FloydSteinberg, SpreadsSevenAheadAndOneFiveBelowOneColumnBack) {
  // An error of 160 gives shares of 10 per sixteenth. Left to right: 7/16
  // to the next pixel; below, the row running back receives 1/16 in the
  // pixel's own column and 5/16 one column further on in its own direction;
  // the 3/16 share lands beyond the image edge (column −1 here) and is lost.
  EXPECT_EQ(AdjustedReds(Make<TFloydSteinbergDitherer>(), 4, 3, 0, {1, 0, 160, 0}),
            (std::vector<int>{0, 160, 70, 0,  //
                              50, 10, 0, 0,   //
                              0, 0, 0, 0}));
  // The same in a right-to-left row: 7/16 to the left neighbour, and the
  // left-to-right row below takes 1/16 in the column and 5/16 to its right.
  EXPECT_EQ(AdjustedReds(Make<TFloydSteinbergDitherer>(), 4, 3, 0, {2, 1, 160, 0}),
            (std::vector<int>{0, 0, 0, 0,     //
                              0, 70, 160, 0,  //
                              0, 0, 10, 50}));
}

TEST(FloydSteinberg, TheEndSlotCarriesThreeSixteenthsTwoRowsDown) {
  // In a one-pixel column the first pixel's 3/16 stays in the slot at the
  // start of the row buffer, which the next row (running the other way)
  // never reads: it arrives two rows down.
  EXPECT_EQ(AdjustedReds(Make<TFloydSteinbergDitherer>(), 1, 3, 0, {0, 0, 160, 0}), (std::vector<int>{160, 0, 30}));
  // An error of 40: (120 + 8) div 16 = 8.
  EXPECT_EQ(AdjustedReds(Make<TFloydSteinbergDitherer>(), 1, 3, 0, {0, 0, 40, 0}), (std::vector<int>{40, 0, 8}));
}

TEST(FloydSteinberg, SmallNegativeErrorsRoundTowardZero) {
  // An error of −3 leaves −21 sixteenths for the next pixel: (−21 + 8) div 16
  // is 0 when truncated (−1 if rounded down); −4 leaves −28, giving −1.
  EXPECT_EQ(AdjustedReds(Make<TFloydSteinbergDitherer>(), 2, 1, 128, {0, 0, 0, 3}), (std::vector<int>{0, 128}));
  EXPECT_EQ(AdjustedReds(Make<TFloydSteinbergDitherer>(), 2, 1, 128, {0, 0, 0, 4}), (std::vector<int>{0, 127}));
}

TEST(KernelDitherer, SierraKernelInBothDirectionsWithTruncatedRounding) {
  // An error of 64 gives twice the weights: (64 × w + 16) div 32 = 2w.
  EXPECT_EQ(AdjustedReds(Make<TSierraDitherer>(), 5, 3, 0, {2, 0, 64, 0}),
            (std::vector<int>{0, 0, 64, 10, 6,  //
                              4, 8, 10, 8, 4,   //
                              0, 4, 6, 4, 0}));
  // An error of −100 in a right-to-left row: ahead is to the left, and each
  // share (−100 × w + 16) div 32 truncates toward zero (5 → −15, 4 → −12,
  // 3 → −8, 2 → −5).
  EXPECT_EQ(AdjustedReds(Make<TSierraDitherer>(), 5, 4, 128, {2, 1, 0, 100}),
            (std::vector<int>{128, 128, 128, 128, 128,  //
                              120, 113, 0, 128, 128,    //
                              123, 116, 113, 116, 123,  //
                              128, 123, 120, 123, 128}));
}

TEST(KernelDitherer, StuckiAndJarvisJudiceNinkeKernels) {
  // Twice the weights again: 84 in 42nds, 96 in 48ths.
  EXPECT_EQ(AdjustedReds(Make<TStuckiDitherer>(), 5, 3, 0, {2, 0, 84, 0}),
            (std::vector<int>{0, 0, 84, 16, 8,  //
                              4, 8, 16, 8, 4,   //
                              2, 4, 8, 4, 2}));
  EXPECT_EQ(AdjustedReds(Make<TJaJuNiDitherer>(), 5, 3, 0, {2, 0, 96, 0}),
            (std::vector<int>{0, 0, 96, 14, 10,  //
                              6, 10, 14, 10, 6,  //
                              2, 6, 10, 6, 2}));
}

TEST(KernelDitherer, StevensonArceOverFourRows) {
  // An error of 200 gives the weights themselves: (200 × w + 100) div 200.
  EXPECT_EQ(AdjustedReds(Make<TSteveArcheDitherer>(), 7, 4, 0, {3, 0, 200, 0}),
            (std::vector<int>{0, 0, 0, 200, 0, 32, 0,  //
                              12, 0, 26, 0, 30, 0, 16,  //
                              0, 12, 0, 26, 0, 12, 0,   //
                              5, 0, 12, 0, 12, 0, 5}));
}

TEST(KernelDitherer, BurkesInARightToLeftRow) {
  // An error of −64: shares (−64 × w + 16) div 32 give −15, −7 and −3.
  EXPECT_EQ(AdjustedReds(Make<TBurkesDitherer>(), 5, 3, 128, {2, 1, 0, 64}),
            (std::vector<int>{128, 128, 128, 128, 128,  //
                              121, 113, 0, 128, 128,    //
                              125, 121, 113, 121, 125}));
}

// clang-format on

TEST(DiffusingEngines, AdjustedComponentsStayWithinTheByte) {
  // A white pixel made black pushes +255 ahead, a black one made white −255;
  // the neighbours it reaches are held at 255 and 0 instead of wrapping.
  const struct {
    const char* name;
    EngineFactory make;
    std::vector<int> pushed_up;
    std::vector<int> pushed_down;
  } cases[] = {
      {"Floyd-Steinberg", Make<TFloydSteinbergDitherer>(), {255, 255, 250}, {0, 0, 5}},
      {"Stucki", Make<TStuckiDitherer>(), {255, 255, 255}, {0, 0, 0}},
      {"Sierra", Make<TSierraDitherer>(), {255, 255, 255}, {0, 0, 0}},
      {"Jarvis-Judice-Ninke", Make<TJaJuNiDitherer>(), {255, 255, 255}, {0, 0, 0}},
      {"Stevenson-Arce", Make<TSteveArcheDitherer>(), {255, 250, 255}, {0, 5, 0}},
      {"Burkes", Make<TBurkesDitherer>(), {255, 255, 255}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdjustedReds(c.make, 3, 1, 250, {0, 0, 255, 0}), c.pushed_up) << c.name;
    EXPECT_EQ(AdjustedReds(c.make, 3, 1, 5, {0, 0, 0, 255}), c.pushed_down) << c.name;
  }
}

// Forwards to the cube lookup and records what it was asked.
class RecordingCube : public TColorLookup {
 public:
  RecordingCube() : TColorLookup(216) {}
  TMappedColor MapColor(uint8_t red, uint8_t green, uint8_t blue) override {
    requests.push_back(TRGBQuad::FromRGB(red, green, blue));
    return TNetscapeColorLookup::Map(red, green, blue);
  }
  std::vector<TRGBQuad> requests;
};

TEST(DiffusingEngines, AnExactPaletteColourLeavesNoError) {
  for (uint8_t kind = 0; kind <= 6; ++kind) {
    for (const TRGBQuad color : {TRGBQuad::FromRGB(51, 102, 153), TRGBQuad::FromRGB(255, 255, 255)}) {
      RecordingCube lookup;
      auto engine = CreateDitherEngine(kind, 5, lookup);
      ASSERT_NE(engine, nullptr);
      std::vector<int> indices;
      for (int y = 0; y < 4; ++y) {
        while (engine->Column() >= 0 && engine->Column() < 5) {
          indices.push_back(engine->DitherPixel(color.red, color.green, color.blue).index);
        }
        engine->NextRow();
      }
      const int expected = TNetscapeColorLookup::Index(color.red, color.green, color.blue);
      EXPECT_EQ(indices, std::vector<int>(20, expected)) << int{kind};
      EXPECT_EQ(lookup.requests, std::vector<TRGBQuad>(20, color)) << int{kind};
    }
  }
  RecordingCube lookup;
  EXPECT_EQ(CreateDitherEngine(7, 5, lookup), nullptr);
}

TEST(DiffusingEngines, ASkippedColumnLeavesItsSlotsToTheNextPixel) {
  // Floyd–Steinberg: the 7/16 carry of column 0 reaches column 2.
  {
    ProbeLookup lookup(0);
    TFloydSteinbergDitherer engine(3, lookup);
    engine.DitherPixel(160, 255, 0);
    engine.SkipColumn();
    EXPECT_EQ(engine.Column(), 2);
    engine.DitherPixel(0, 0, 0);
    EXPECT_EQ(lookup.requests.back().red, 70);
  }
  // Sierra: column 2 reads the 5/32 meant for column 1 (10), not its own 3/32 (6).
  {
    ProbeLookup lookup(0);
    TSierraDitherer engine(4, lookup);
    engine.DitherPixel(64, 255, 0);
    engine.SkipColumn();
    engine.DitherPixel(0, 0, 0);
    EXPECT_EQ(lookup.requests.back().red, 10);
    EXPECT_EQ(engine.Column(), 3);
  }
}

}  // namespace
}  // namespace mirelo
