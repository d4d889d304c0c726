// Hand-assembled bitmap files for the variants the suite does not isolate,
// round trips through the writer, and truncated files.
#include <gtest/gtest.h>

#include <vector>

#include "bmp/bmp_format.h"
#include "platform/bitmap.h"
#include "platform/byte_order.h"
#include "platform/byte_writer.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace mirelo {
namespace {

using enum TPixelFormat;

// File header + a 40-byte information header, then whatever the test appends.
std::vector<uint8_t> InfoFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t colors_used,
                              uint32_t tail_before_pixels) {
  std::vector<uint8_t> file;
  ByteWriter w(file);
  w.U8('B');
  w.U8('M');
  w.U32le(0);                             // file size (unchecked)
  w.U32le(0);                             // reserved
  w.U32le(14 + 40 + tail_before_pixels);  // pixel offset
  w.U32le(40);                            // header size
  w.U32le(static_cast<uint32_t>(width));
  w.U32le(static_cast<uint32_t>(height));
  w.U16le(1);  // planes
  w.U16le(bits);
  w.U32le(compression);
  w.U32le(0);  // image size
  w.U32le(0);  // x pixels per metre
  w.U32le(0);  // y pixels per metre
  w.U32le(colors_used);
  w.U32le(0);  // colours important
  return file;
}

void Quad(std::vector<uint8_t>& file, uint8_t r, uint8_t g, uint8_t b) { file.insert(file.end(), {b, g, r, 0}); }

std::unique_ptr<TBitmap> LoadBytes(const std::vector<uint8_t>& bytes) {
  TSpanStream stream(bytes);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromStream(stream);
  return bitmap;
}

void ExpectInvalid(const std::vector<uint8_t>& bytes) {
  try {
    LoadBytes(bytes);
    ADD_FAILURE() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "ビットマップイメージが不正です");
  }
}

TEST(BmpReader, CoreHeaderWithShortThreeByteTable) {
  // OS/2 1.x: 12-byte header, 3-byte table entries, the table cut short by
  // the pixel offset (2 of 256 entries).
  std::vector<uint8_t> file;
  ByteWriter w(file);
  w.U8('B');
  w.U8('M');
  w.U32le(0);
  w.U32le(0);
  w.U32le(14 + 12 + 6);  // pixel offset after two 3-byte entries
  w.U32le(12);
  w.U16le(3);                                   // width
  w.U16le(2);                                   // height
  w.U16le(1);                                   // planes
  w.U16le(8);                                   // bits
  file.insert(file.end(), {0x00, 0x00, 0xFF});  // entry 0: blue, green, red → red
  file.insert(file.end(), {0xFF, 0x00, 0x00});  // entry 1: blue
  file.insert(file.end(), {1, 0, 1, 0});        // bottom row: blue red blue + pad
  file.insert(file.end(), {0, 1, 0, 0});        // top row: red blue red + pad
  auto bitmap = LoadBytes(file);
  EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
  EXPECT_EQ(bitmap->ColorTable().size(), 2u);
  EXPECT_EQ(bitmap->GetPixel(0, 0), clRed);
  EXPECT_EQ(bitmap->GetPixel(1, 0), clBlue);
  EXPECT_EQ(bitmap->GetPixel(0, 1), clBlue);
  EXPECT_EQ(bitmap->GetPixel(1, 1), clRed);
}

TEST(BmpReader, Rle8EscapesEndOfLineDeltaAndEndOfBitmap) {
  std::vector<uint8_t> file = InfoFile(4, 3, 8, /*RLE8*/ 1, 3, 12);
  Quad(file, 0, 0, 0);    // 0 black
  Quad(file, 255, 0, 0);  // 1 red
  Quad(file, 0, 255, 0);  // 2 green
  file.insert(file.end(), {
                              1, 1,              // bottom row: one red,
                              0, 3, 2, 1, 2, 0,  // then an absolute run: green red green, padded
                              0, 0,              // end of line
                              0, 2, 1, 0,        // delta: one to the right on the middle row
                              1, 2,              // one green at x 1
                              0, 0,              // end of line
                              0, 1,              // end of bitmap: the top row stays index 0
                          });
  auto bitmap = LoadBytes(file);
  EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
  const TColor green = RGB(0, 255, 0);
  // Bottom row (y = 2): red green red green.
  EXPECT_EQ(bitmap->GetPixel(0, 2), clRed);
  EXPECT_EQ(bitmap->GetPixel(1, 2), green);
  EXPECT_EQ(bitmap->GetPixel(2, 2), clRed);
  EXPECT_EQ(bitmap->GetPixel(3, 2), green);
  // Middle row: skipped pixel, green, untouched.
  EXPECT_EQ(bitmap->GetPixel(0, 1), clBlack);
  EXPECT_EQ(bitmap->GetPixel(1, 1), green);
  EXPECT_EQ(bitmap->GetPixel(2, 1), clBlack);
  // Top row never written.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bitmap->GetPixel(x, 0), clBlack);
}

TEST(BmpReader, Rle4RunsAlternateNibbles) {
  std::vector<uint8_t> file = InfoFile(5, 1, 4, /*RLE4*/ 2, 2, 8);
  Quad(file, 0, 0, 0);
  Quad(file, 255, 255, 255);
  file.insert(file.end(), {5, 0x10, 0, 1});  // 1 0 1 0 1, end of bitmap
  auto bitmap = LoadBytes(file);
  EXPECT_EQ(bitmap->PixelFormat(), pf4bit);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap->GetPixel(x, 0), x % 2 == 0 ? clWhite : clBlack) << x;
}

TEST(BmpReader, DamagedRleIsRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  const std::vector<Case> cases = {
      {"run past the row", {5, 1, 0, 1}},
      {"delta past the image", {0, 2, 0, 9, 0, 1}},
      {"absolute run cut short", {0, 4, 1, 1}},
      {"no end of bitmap", {4, 1, 0, 0}},
      {"pixels above the top row", {0, 0, 0, 0, 1, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = InfoFile(4, 2, 8, 1, 2, 8);
    Quad(file, 0, 0, 0);
    Quad(file, 255, 255, 255);
    file.insert(file.end(), c.data.begin(), c.data.end());
    SCOPED_TRACE(c.what);
    ExpectInvalid(file);
  }
}

TEST(BmpReader, SixteenBitDefaultsTo555AndBitFieldsSelect565) {
  std::vector<uint8_t> plain = InfoFile(1, 1, 16, 0, 0, 0);
  ByteWriter(plain).U16le(0x7C00);  // full red in 5-5-5
  ByteWriter(plain).U16le(0);
  auto a = LoadBytes(plain);
  EXPECT_EQ(a->PixelFormat(), pf15bit);
  EXPECT_EQ(a->GetPixel(0, 0), clRed);

  std::vector<uint8_t> fields = InfoFile(1, 1, 16, 3, 0, 12);
  ByteWriter w(fields);
  w.U32le(0xF800);
  w.U32le(0x07E0);
  w.U32le(0x001F);
  w.U16le(0x07E0);  // full green in 5-6-5
  w.U16le(0);
  auto b = LoadBytes(fields);
  EXPECT_EQ(b->PixelFormat(), pf16bit);
  EXPECT_EQ(b->GetPixel(0, 0), RGB(0, 255, 0));
}

TEST(BmpReader, ThirtyTwoBitFieldsInAnyOrderBecomeBlueGreenRed) {
  std::vector<uint8_t> file = InfoFile(1, 1, 32, 3, 0, 12);
  ByteWriter w(file);
  w.U32le(0x000000FF);  // red in the low byte
  w.U32le(0x0000FF00);
  w.U32le(0x00FF0000);  // blue in the third
  w.U32le(0x00332211);
  auto bitmap = LoadBytes(file);
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  EXPECT_EQ(bitmap->GetPixel(0, 0), RGB(0x11, 0x22, 0x33));
}

TEST(BmpReader, TopDownRowsStayInOrder) {
  std::vector<uint8_t> file = InfoFile(1, -2, 24, 0, 0, 0);
  file.insert(file.end(), {0, 0, 255, 0, 255, 0, 0, 0});  // top red, bottom blue
  auto bitmap = LoadBytes(file);
  EXPECT_FALSE(bitmap->BottomUp());
  EXPECT_EQ(bitmap->GetPixel(0, 0), clRed);
  EXPECT_EQ(bitmap->GetPixel(0, 1), clBlue);
}

TEST(BmpReader, ForeignAndImpossibleHeadersAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0}});
  cases.push_back({"embedded JPEG", InfoFile(1, 1, 24, 4, 0, 0)});
  cases.push_back({"24 bits with bit fields", InfoFile(1, 1, 24, 3, 0, 12)});
  cases.push_back({"RLE8 at 4 bits", InfoFile(1, 1, 4, 1, 0, 0)});
  cases.push_back({"3 bits per pixel", InfoFile(1, 1, 3, 0, 0, 0)});
  std::vector<uint8_t> overlapping = InfoFile(1, 1, 16, 3, 0, 12);
  ByteWriter w(overlapping);
  w.U32le(0xFF00);
  w.U32le(0x0FF0);
  w.U32le(0x000F);
  cases.push_back({"overlapping masks", overlapping});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = c.file;
    file.resize(file.size() + 64, 0);  // enough pixel bytes that only the header can be at fault
    ExpectInvalid(file);
  }
}

TEST(BmpReader, SizeTheFileDoesNotBackIsRefusedBeforeAllocating) {
  // 50000 × 50000 at 32 bits claims 10 GB; the file has 8 bytes of pixels.
  std::vector<uint8_t> file = InfoFile(50000, 50000, 32, 0, 0, 0);
  file.resize(file.size() + 8, 0);
  ExpectInvalid(file);
}

TEST(BmpReader, AbsurdDimensionsAreRefusedEvenWithoutRows) {
  // Found by fuzzing: a 905 969 791-pixel width with height 0 made the
  // reader allocate a 3.6 GB row buffer for an image without rows.
  ExpectInvalid(ReadWholeFile(std::string(MIRELO_FUZZ_REGRESSIONS) + "/bmp_fuzzer/bmp-huge-width-no-rows.bmp"));
  ExpectInvalid(InfoFile(905969791, 0, 32, 0, 0, 0));
  ExpectInvalid(InfoFile(1, -(1 << 21), 24, 0, 0, 0));
  // A row as wide as a million pixels is still accepted when the file has it.
  std::vector<uint8_t> wide = InfoFile(1 << 20, 1, 8, 0, 1, 4);
  Quad(wide, 1, 2, 3);
  wide.resize(wide.size() + (1 << 20), 0);
  EXPECT_EQ(LoadBytes(wide)->Width(), 1 << 20);
}

TEST(BmpReader, EveryPrefixOfAFileFailsCleanly) {
  for (const char* name : {"g/pal4rle.bmp", "g/pal8os2.bmp", "g/rgb16-565pal.bmp", "g/pal8v5.bmp"}) {
    const std::vector<uint8_t> whole = ReadWholeFile(std::string(MIRELO_CORPORA) + "/bmpsuite/" + name);
    for (size_t length = 0; length < whole.size(); ++length) {
      std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      TSpanStream stream(prefix);
      TBitmap bitmap;
      EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic) << name << " cut at " << length;
    }
  }
}

TEST(BmpReader, FailedLoadKeepsThePreviousPixels) {
  TBitmap bitmap(2, 2, pf24bit);
  bitmap.SetPixel(1, 1, clRed);
  std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
  TSpanStream stream(junk);
  EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic);
  EXPECT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.GetPixel(1, 1), clRed);
}

TEST(BmpReader, ReadsFromTheStreamPosition) {
  // A bitmap embedded after other data: offsets count from its own start.
  TBitmap source(3, 1, pf24bit);
  source.SetPixel(2, 0, clBlue);
  TMemoryStream stream;
  stream.WriteBuffer("prefix", 6);
  source.SaveToStream(stream);
  stream.SetPosition(6);
  TBitmap loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.GetPixel(2, 0), clBlue);
}

// Writer → reader keeps format, size, colour table and every pixel.
TEST(BmpWriter, RoundTripsEveryFormat) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice}) {
    for (int width : {1, 3, 7, 9, 33}) {
      TBitmap source(width, 3, pf24bit);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x)
          source.SetPixel(
              x, y, RGB(static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 90), static_cast<uint8_t>(x * y * 11)));
      source.SetPixelFormat(format);
      TMemoryStream stream;
      source.SaveToStream(stream);
      // A plain bottom-up file with a 40-byte header.
      ASSERT_GE(stream.Size(), 54);
      EXPECT_EQ(LoadU32le(stream.Memory() + 14), 40u);
      EXPECT_EQ(static_cast<int32_t>(LoadU32le(stream.Memory() + 22)), 3);
      stream.SetPosition(0);
      TBitmap loaded;
      loaded.LoadFromStream(stream);
      const TPixelFormat expected = format == pfDevice ? pf32bit : format;
      EXPECT_EQ(loaded.PixelFormat(), expected) << static_cast<int>(format);
      EXPECT_EQ(loaded.ColorTable(), source.ColorTable());
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(loaded.GetPixel(x, y), source.GetPixel(x, y)) << static_cast<int>(format) << " " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace mirelo
