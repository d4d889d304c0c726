// The BMP Suite: good files load with the file's format and the reference
// rendering's pixels; bad files fail with the bitmap error unless only a
// harmless field is odd; questionable files load or fail cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tests/support/reference_png.h"

namespace mirelo {
namespace {

const std::string kSuite = std::string(MIRELO_CORPORA) + "/bmpsuite/";

struct GoodCase {
  const char* file;
  TPixelFormat format;
  int width;
  int height;
  const char* reference;  // rendering in html/, nullptr when none matches pixel for pixel
  int tolerance;          // channel difference allowed (16-bit channels are widened by bit repetition)
};

// Test names show the file, not the case's bytes.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.file; }

std::unique_ptr<TBitmap> Load(const std::string& path) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromFile(path);
  return bitmap;
}

void ExpectMatchesReference(const TBitmap& bitmap, const std::string& reference_path, int tolerance) {
  const testing::RgbaImage reference = testing::ReadPngWithLibpng(reference_path);
  ASSERT_EQ(reference.width, bitmap.Width());
  ASSERT_EQ(reference.height, bitmap.Height());
  int mismatches = 0;
  for (int y = 0; y < bitmap.Height() && mismatches < 5; ++y) {
    for (int x = 0; x < bitmap.Width() && mismatches < 5; ++x) {
      const TColor c = bitmap.GetPixel(x, y);
      const uint8_t* want = reference.Pixel(x, y);
      const int dr = std::abs(GetRValue(c) - want[0]);
      const int dg = std::abs(GetGValue(c) - want[1]);
      const int db = std::abs(GetBValue(c) - want[2]);
      if (dr > tolerance || dg > tolerance || db > tolerance) {
        ++mismatches;
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << c << ", reference " << int(want[0]) << ","
                      << int(want[1]) << "," << int(want[2]);
      }
    }
  }
}

class GoodFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodFiles, LoadWithFormatAndPixelsOfTheFile) {
  const GoodCase& c = GetParam();
  auto bitmap = Load(kSuite + c.file);
  EXPECT_EQ(bitmap->PixelFormat(), c.format);
  EXPECT_EQ(bitmap->Width(), c.width);
  EXPECT_EQ(bitmap->Height(), c.height);
  if (c.reference != nullptr) ExpectMatchesReference(*bitmap, kSuite + "html/" + c.reference, c.tolerance);
}

using enum TPixelFormat;

INSTANTIATE_TEST_SUITE_P(BmpSuite, GoodFiles,
                         ::testing::Values(GoodCase{"g/pal1.bmp", pf1bit, 127, 64, "pal1.png", 0},
                                           GoodCase{"g/pal1bg.bmp", pf1bit, 127, 64, "pal1bg.png", 0},
                                           GoodCase{"g/pal1wb.bmp", pf1bit, 127, 64, "pal1.png", 0},
                                           GoodCase{"g/pal4.bmp", pf4bit, 127, 64, "pal4.png", 0},
                                           GoodCase{"g/pal4gs.bmp", pf4bit, 127, 64, "pal4gs.png", 0},
                                           GoodCase{"g/pal4rle.bmp", pf4bit, 127, 64, "pal4.png", 0},
                                           GoodCase{"g/pal8-0.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"g/pal8.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"g/pal8gs.bmp", pf8bit, 127, 64, "pal8gs.png", 0},
                                           GoodCase{"g/pal8nonsquare.bmp", pf8bit, 127, 32, nullptr, 0},
                                           GoodCase{"g/pal8os2.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"g/pal8rle.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"g/pal8topdown.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"g/pal8v4.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"g/pal8v5.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"g/pal8w124.bmp", pf8bit, 124, 61, "pal8w124.png", 0},
                                           GoodCase{"g/pal8w125.bmp", pf8bit, 125, 62, "pal8w125.png", 0},
                                           GoodCase{"g/pal8w126.bmp", pf8bit, 126, 63, "pal8w126.png", 0},
                                           GoodCase{"g/rgb16-565.bmp", pf16bit, 127, 64, "rgb16-565.png", 1},
                                           GoodCase{"g/rgb16-565pal.bmp", pf16bit, 127, 64, "rgb16-565.png", 1},
                                           GoodCase{"g/rgb16.bmp", pf15bit, 127, 64, "rgb16.png", 1},
                                           GoodCase{"g/rgb16bfdef.bmp", pf15bit, 127, 64, "rgb16.png", 1},
                                           GoodCase{"g/rgb24.bmp", pf24bit, 127, 64, "rgb24.png", 0},
                                           GoodCase{"g/rgb24pal.bmp", pf24bit, 127, 64, "rgb24.png", 0},
                                           GoodCase{"g/rgb32.bmp", pf32bit, 127, 64, "rgb24.png", 0},
                                           GoodCase{"g/rgb32bf.bmp", pf32bit, 127, 64, "rgb24.png", 0},
                                           GoodCase{"g/rgb32bfdef.bmp", pf32bit, 127, 64, "rgb24.png", 0},
                                           // Questionable files we read fully.
                                           GoodCase{"q/pal1p1.bmp", pf1bit, 127, 64, "pal1p1.png", 0},
                                           GoodCase{"q/pal2.bmp", pf4bit, 127, 64, "pal2.png", 0},
                                           GoodCase{"q/pal2color.bmp", pf4bit, 127, 64, "pal2color.png", 0},
                                           GoodCase{"q/pal8os2sp.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"q/pal8offs.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"q/pal8oversizepal.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"q/pal8os2v2.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"q/pal8os2v2-16.bmp", pf8bit, 127, 64, "pal8.png", 0},
                                           GoodCase{"q/rgb16-231.bmp", pf24bit, 127, 64, "rgb16-231.png", 1},
                                           GoodCase{"q/rgb32-xbgr.bmp", pf32bit, 127, 64, "rgb24.png", 0},
                                           GoodCase{"q/rgb32h52.bmp", pf32bit, 127, 64, "rgb24.png", 0},
                                           GoodCase{"q/rgb32-111110.bmp", pf32bit, 127, 64, "rgb24.png", 1},
                                           // An absurd colours-used field: the table ends where the pixel data begin.
                                           GoodCase{"b/badpalettesize.bmp", pf8bit, 127, 64, "pal8.png", 0}),
                         [](const ::testing::TestParamInfo<GoodCase>& info) {
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

struct BadCase {
  const char* file;
  bool loads;  // only a harmless field is odd
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.file; }

class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, FailWithTheBitmapErrorUnlessHarmless) {
  const BadCase& c = GetParam();
  if (c.loads) {
    auto bitmap = Load(kSuite + c.file);
    EXPECT_EQ(bitmap->Width(), 127);
    EXPECT_EQ(bitmap->Height(), 64);
    return;
  }
  try {
    Load(kSuite + c.file);
    ADD_FAILURE() << c.file << " loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "ビットマップイメージが不正です");
  }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, BadFiles,
                         ::testing::Values(BadCase{"b/badbitcount.bmp", false}, BadCase{"b/badbitssize.bmp", true},
                                           BadCase{"b/baddens1.bmp", true}, BadCase{"b/baddens2.bmp", true},
                                           BadCase{"b/badfilesize.bmp", true}, BadCase{"b/badheadersize.bmp", false},
                                           BadCase{"b/badpalettesize.bmp", true}, BadCase{"b/badplanes.bmp", false},
                                           BadCase{"b/badrle.bmp", false}, BadCase{"b/badrle4.bmp", false},
                                           BadCase{"b/badrle4bis.bmp", false}, BadCase{"b/badrle4ter.bmp", false},
                                           BadCase{"b/badrlebis.bmp", false}, BadCase{"b/badrleter.bmp", false},
                                           BadCase{"b/badwidth.bmp", false}, BadCase{"b/pal8badindex.bmp", true},
                                           BadCase{"b/reallybig.bmp", false}, BadCase{"b/rgb16-880.bmp", true},
                                           BadCase{"b/rletopdown.bmp", false}, BadCase{"b/shortfile.bmp", false},
                                           BadCase{"x/ba-bm.bmp", false}),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           std::string name = info.param.file;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Every questionable file either loads to a sensible bitmap or fails with
// the bitmap error; nothing else may happen.
TEST(BmpSuite, QuestionableFilesLoadOrFailCleanly) {
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSuite + "q")) {
    try {
      auto bitmap = Load(entry.path().string());
      EXPECT_GT(bitmap->Width(), 0) << entry.path();
      EXPECT_GT(bitmap->Height(), 0) << entry.path();
      ++loaded;
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "ビットマップイメージが不正です") << entry.path();
    }
  }
  EXPECT_GT(loaded, 30);
}

}  // namespace
}  // namespace mirelo
