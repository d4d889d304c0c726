// Each codec option of mirelo-convert, run as a user runs it and read back by
// the outside decoders: libjpeg for quality and progression, libpng (and our
// reader) for PNG filters, levels and interlacing, giflib for the palettes and
// indices of every reduction method and dither engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/stream.h"
#include "png/png_object.h"
#include "tests/cli/convert_runner.h"
#include "tests/gif/giflib_reference.h"
#include "tests/png/png_test_support.h"
#include "tests/support/jpeg_reference.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

using testing::RunConvert;
using testing::TempFolder;

// Converts `input` with the options and returns the output file's bytes.
std::vector<uint8_t> ConvertWith(const std::string& options, const std::string& input, const std::string& kind,
                                 const TempFolder& out) {
  const auto run = RunConvert("-q --to " + kind + " " + options + " -o " + out.Path() + " " + input);
  EXPECT_EQ(run.status, 0) << options << ": " << run.output;
  const std::string name = std::filesystem::path(input).stem().string() + "." + kind;
  return ReadWholeFile(out / name);
}

TEST(JpegOptions, QualityScalesTheTablesProgressiveWritesSof2GrayKeepsOneComponent) {
  TempFolder folder;
  testing::WriteBitmap(folder / "pic.bmp", 40, 24, 7);
  struct Case {
    const char* options;
    int quality;
    bool progressive, gray;
  };
  const Case cases[] = {
      {"", 90, false, false},
      {"--quality 1", 1, false, false},
      {"--quality=35 --progressive", 35, true, false},
      {"--quality 75 --gray", 75, false, true},
      {"--progressive --gray", 90, true, true},
      {"--quality 100", 100, false, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = ConvertWith(c.options, folder / "pic.bmp", "jpg", folder);
    const testing::JpegHeader header = testing::ReadJpegHeader(file);
    EXPECT_EQ(header.luma, testing::ScaledForQuality(c.quality, testing::kAnnexKLuminance)) << c.options;
    EXPECT_EQ(header.chroma,
              c.gray ? std::vector<int>{} : testing::ScaledForQuality(c.quality, testing::kAnnexKChrominance))
        << c.options;
    EXPECT_EQ(header.components, c.gray ? 1 : 3) << c.options;
    EXPECT_EQ(header.progressive, c.progressive) << c.options;
    EXPECT_EQ(testing::FrameMarker(file), c.progressive ? 0xC2 : 0xC0) << c.options;
  }
}

// The filter byte of every row of the image data, pass by pass when
// interlaced (passes without pixels have no rows).
std::vector<uint8_t> FilterBytes(const std::vector<uint8_t>& raw, uint32_t width, uint32_t height,
                                 size_t bytes_per_pixel, bool interlaced) {
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  const std::vector<Pass> passes = interlaced
                                       ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                       : std::vector<Pass>{{0, 0, 1, 1}};
  std::vector<uint8_t> filters;
  size_t at = 0;
  for (const Pass& pass : passes) {
    const uint32_t columns = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
    const uint32_t rows = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
    if (columns == 0) continue;
    for (uint32_t y = 0; y < rows; ++y) {
      EXPECT_LT(at, raw.size());
      if (at >= raw.size()) return filters;
      filters.push_back(raw[at]);
      at += 1 + columns * bytes_per_pixel;
    }
  }
  EXPECT_EQ(at, raw.size()) << "image data of another length than the rows";
  return filters;
}

TEST(PngOptions, FilterBytesLevelAndInterlaceAsLibpngAndOurReaderSeeThem) {
  TempFolder folder;
  // Noise over a gradient: the adaptive choice has reasons to differ by row.
  constexpr int kWidth = 37, kHeight = 23;
  TBitmap source(kWidth, kHeight, TPixelFormat::pf24bit);
  std::mt19937 random(11);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      source.SetPixel(x, y,
                      y < kHeight / 2 ? RGB(static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 9), 40)
                                      : RGB(static_cast<uint8_t>(random()), static_cast<uint8_t>(x * y),
                                            static_cast<uint8_t>(random())));
  source.SaveToFile(folder / "pic.bmp");
  struct Case {
    const char* options;
    std::set<uint8_t> filters;  // the filter bytes that may appear
    int flevel;                 // the zlib header's level field: 0 fastest … 3 best
    bool interlaced;
  };
  const Case cases[] = {
      {"", {1}, 3, false},
      {"--filter none --level 0", {0}, 0, false},
      {"--filter up --level 1", {2}, 0, false},
      {"--filter average --level 4", {3}, 1, false},
      {"--filter paeth --level 6", {4}, 2, false},
      {"--filter sub --interlace", {1}, 3, true},
      {"--filter adaptive --level 9", {0, 1, 2, 3, 4}, 3, false},
      // Among several the writer falls back to none for a row where no
      // candidate repeats a byte.
      {"--filter up,paeth --interlace --level 5", {0, 2, 4}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::vector<uint8_t> file = ConvertWith(c.options, folder / "pic.bmp", "png", folder);
    // libpng: the interlacing and the pixels.
    const testing::LibpngRows rows = testing::DecodeWithLibpng(file, testing::LibpngSamples::kExpanded);
    ASSERT_EQ(rows.width, uint32_t{kWidth});
    ASSERT_EQ(rows.height, uint32_t{kHeight});
    EXPECT_EQ(rows.interlace, c.interlaced ? 1 : 0);
    ASSERT_EQ(rows.channels, 3);
    bool same = true;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = rows.Row(static_cast<uint32_t>(y)) + 3 * x;
        same = same && RGB(p[0], p[1], p[2]) == source.GetPixel(x, y);
      }
    EXPECT_TRUE(same);
    // Our reader: the same pixels.
    TPNGObject png;
    png.LoadFromFile(folder / "pic.png");
    EXPECT_EQ(png.InterlaceKind, c.interlaced ? 1 : 0);
    same = true;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) same = same && png.GetPixel(x, y) == source.GetPixel(x, y);
    EXPECT_TRUE(same);
    // The filter bytes and the level, from the image data itself.
    const std::vector<uint8_t> compressed = testing::JoinedImageData(testing::SplitChunks(file));
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed[1] >> 6, c.flevel);
    const std::vector<uint8_t> filters = FilterBytes(testing::Inflate(compressed), kWidth, kHeight, 3, c.interlaced);
    const std::set<uint8_t> used(filters.begin(), filters.end());
    if (c.filters.size() == 1) {
      EXPECT_EQ(used, c.filters);
    } else {
      EXPECT_TRUE(std::includes(c.filters.begin(), c.filters.end(), used.begin(), used.end()))
          << ::testing::PrintToString(filters);
      EXPECT_GT(used.size(), 1u);
    }
    if (c.flevel == 0 && c.filters == std::set<uint8_t>{0}) {
      EXPECT_GT(compressed.size(), size_t{kHeight} * (1 + 3 * kWidth));  // stored, not deflated
    }
  }
}

// Colours as the tests compare them.
using ColorSet = std::vector<TColor>;

int Distance(TColor a, TColor b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

// The 20 colours every palette display reserves, the 216-colour cube, and the
// halftone palette's 20 greys between the cube's levels.
ColorSet StaticColors() {
  return {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
          RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
          RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
          RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
}
ColorSet ColourCube() {
  ColorSet cube;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        cube.push_back(RGB(static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * b)));
  return cube;
}
ColorSet Halftone() {
  ColorSet colors = StaticColors();
  const ColorSet cube = ColourCube();
  colors.insert(colors.end(), cube.begin(), cube.end());
  for (int k = 1; k < 25; ++k) {
    const auto level = static_cast<uint8_t>((k * 255 + 12) / 25);
    if (k % 5 != 0) colors.push_back(RGB(level, level, level));
  }
  return colors;
}
ColorSet Greys(std::initializer_list<int> levels) {
  ColorSet greys;
  for (int level : levels)
    greys.push_back(RGB(static_cast<uint8_t>(level), static_cast<uint8_t>(level), static_cast<uint8_t>(level)));
  return greys;
}

// 32 colours spread over the cube, each alone in its 5-bit cell (so that a
// lookup's cache never answers for a neighbour), in an 8 × 4 picture.
ColorSet PictureColors() {
  ColorSet colors;
  for (int i = 0; i < 32; ++i)
    colors.push_back(RGB(static_cast<uint8_t>(8 * i + 3), static_cast<uint8_t>((i * 53 + 17) & 255),
                         static_cast<uint8_t>((i * 97 + 101) & 255)));
  return colors;
}

unsigned Luminance(TColor c) { return 77u * GetRValue(c) + 150u * GetGValue(c) + 29u * GetBValue(c); }

// How a method maps a colour: onto the nearest of a set (by the sum of the
// component differences), or by a rule of its own.
enum class Mapping { kNearest, kSame, kCube, kGray, kMono, kAtMostColors };

bool MappedAsExpected(Mapping mapping, const ColorSet& set, TColor source, TColor written) {
  auto level = [](uint8_t c) { return static_cast<uint8_t>(51 * ((c + 3) / 51)); };
  const auto gray = static_cast<uint8_t>(Luminance(source) >> 8);
  switch (mapping) {
    case Mapping::kNearest: {
      int best = 1 << 30;
      for (TColor c : set) best = std::min(best, Distance(c, source));
      return std::find(set.begin(), set.end(), written) != set.end() && Distance(written, source) == best;
    }
    case Mapping::kSame: return written == source;
    case Mapping::kCube:
      return written == RGB(level(GetRValue(source)), level(GetGValue(source)), level(GetBValue(source)));
    case Mapping::kGray: return written == RGB(gray, gray, gray);
    case Mapping::kMono: return written == (Luminance(source) > 127 * 256 ? clWhite : clBlack);
    case Mapping::kAtMostColors: return true;
  }
  return false;
}

TEST(GifOptions, EachReductionMethodsPaletteAndIndicesAsGiflibReadsThem) {
  TempFolder folder;
  const ColorSet picture = PictureColors();
  TBitmap source(8, 4, TPixelFormat::pf24bit);
  for (int i = 0; i < 32; ++i) source.SetPixel(i % 8, i / 8, picture[static_cast<size_t>(i)]);
  source.SaveToFile(folder / "pic.bmp");
  // A 16-colour bitmap whose colour table --reduce palette maps onto.
  const ColorSet custom = {RGB(10, 20, 30),   RGB(250, 240, 230), RGB(200, 30, 40),  RGB(30, 200, 40),
                           RGB(40, 30, 200),  RGB(128, 128, 128), RGB(255, 255, 0),  RGB(0, 255, 255),
                           RGB(90, 60, 30),   RGB(30, 90, 160),   RGB(160, 30, 90),  RGB(60, 160, 60),
                           RGB(220, 120, 20), RGB(20, 120, 220),  RGB(120, 20, 220), RGB(0, 0, 0)};
  TBitmap palette_picture(4, 4, TPixelFormat::pf4bit);
  TColorTable table;
  for (TColor c : custom) table.push_back(TRGBQuad::FromColor(c));
  palette_picture.SetColorTable(table);
  palette_picture.SaveToFile(folder / "colours.bmp");

  ColorSet optimized_static = StaticColors();
  optimized_static.insert(optimized_static.end(), picture.begin(), picture.end());
  struct Case {
    std::string options;
    Mapping mapping;
    ColorSet palette;    // colours the written table must hold
    size_t most_colors;  // the most colours the pixels may use
  };
  const Case cases[] = {
      {"", Mapping::kCube, ColourCube(), 256},
      {"--reduce web216 --dither none", Mapping::kCube, ColourCube(), 256},
      {"--reduce static", Mapping::kNearest, StaticColors(), 32},
      {"--reduce halftone", Mapping::kNearest, Halftone(), 256},
      {"--reduce gray4", Mapping::kNearest, Greys({0, 128, 192, 255}), 4},
      {"--reduce mono", Mapping::kMono, Greys({0, 255}), 2},
      {"--reduce gray", Mapping::kGray, {}, 256},
      {"--reduce optimized", Mapping::kSame, picture, 256},
      {"--reduce optimized --colors 64", Mapping::kSame, picture, 64},
      {"--reduce optimized --colors 8", Mapping::kAtMostColors, {}, 8},
      {"--reduce optimized-static", Mapping::kSame, optimized_static, 256},
      {"--reduce palette --palette " + folder / "colours.bmp", Mapping::kNearest, custom, 16},
      {"--reduce none", Mapping::kSame, picture, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const testing::ReferenceGif gif =
        testing::DecodeWithGiflib(ConvertWith(c.options, folder / "pic.bmp", "gif", folder));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 1u);
    const testing::ReferenceFrame& frame = gif.frames[0];
    // The table itself may be padded to 256 entries: what counts is the
    // colours the pixels use.
    for (TColor wanted : c.palette)
      EXPECT_NE(std::find(frame.colors.begin(), frame.colors.end(), wanted), frame.colors.end())
          << "missing colour " << std::hex << wanted;
    std::set<TColor> written;
    for (int i = 0; i < 32; ++i) {
      const TColor color = frame.ColorAt(i % 8, i / 8);
      written.insert(color);
      EXPECT_TRUE(MappedAsExpected(c.mapping, c.palette, picture[static_cast<size_t>(i)], color))
          << "pixel " << i << " written as " << std::hex << color;
    }
    EXPECT_LE(written.size(), c.most_colors);
  }
}

TEST(GifOptions, EveryDitherEngineSpreadsTheErrorItsOwnWay) {
  TempFolder folder;
  // A flat grey of luminance 100 between black and white, and a flat colour
  // between the cube's levels.
  constexpr int kSide = 48;
  struct Picture {
    const char* name;
    TColor color;
    const char* reduce;
  };
  const Picture pictures[] = {{"grey", RGB(100, 100, 100), "mono"}, {"teal", RGB(30, 140, 200), "web216"}};
  for (const Picture& picture : pictures) {
    TBitmap flat(kSide, kSide, TPixelFormat::pf24bit);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) flat.SetPixel(x, y, picture.color);
    flat.SaveToFile(folder / (std::string(picture.name) + ".bmp"));
  }
  const char* engines[] = {"floyd-steinberg", "stucki", "sierra", "jarvis-judice-ninke", "stevenson-arce", "burkes"};
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    const std::string input = folder / (std::string(picture.name) + ".bmp");
    auto decode = [&](const std::string& engine) {
      const testing::ReferenceGif gif = testing::DecodeWithGiflib(
          ConvertWith(std::string("--reduce ") + picture.reduce + " --dither " + engine, input, "gif", folder));
      EXPECT_TRUE(gif.ok && gif.frames.size() == 1) << engine << gif.error;
      return gif.ok && gif.frames.size() == 1 ? gif.frames[0] : testing::ReferenceFrame{};
    };
    // Without an engine every pixel takes the same colour.
    const testing::ReferenceFrame plain = decode("none");
    ASSERT_EQ(plain.indices.size(), size_t{kSide} * kSide);
    EXPECT_TRUE(std::all_of(plain.indices.begin(), plain.indices.end(),
                            [&](uint8_t index) { return index == plain.indices[0]; }));
    std::vector<std::vector<uint8_t>> patterns;
    for (const char* engine : engines) {
      SCOPED_TRACE(engine);
      const testing::ReferenceFrame frame = decode(engine);
      ASSERT_EQ(frame.indices.size(), size_t{kSide} * kSide);
      // Spread over the picture, the colours average out to the source's.
      double sum[3] = {0, 0, 0};
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          const TColor c = frame.ColorAt(x, y);
          sum[0] += GetRValue(c);
          sum[1] += GetGValue(c);
          sum[2] += GetBValue(c);
        }
      const uint8_t want[3] = {GetRValue(picture.color), GetGValue(picture.color), GetBValue(picture.color)};
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / (kSide * kSide), want[k], 4.0) << "component " << k;
      patterns.push_back(frame.indices);
    }
    // Six engines, six patterns.
    for (size_t a = 0; a < patterns.size(); ++a)
      for (size_t b = a + 1; b < patterns.size(); ++b)
        EXPECT_NE(patterns[a], patterns[b]) << engines[a] << " " << engines[b];
  }
}

}  // namespace
}  // namespace mirelo
