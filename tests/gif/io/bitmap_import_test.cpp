// Bitmaps of every format assigned to a GIF image and saved: what giflib
// reads back must be the bitmap's own colours (paletted sources) or the
// 216-colour cube colour of every pixel (all others, with the defaults).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "tests/gif/giflib_reference.h"
#include "tests/gif/model_test_support.h"
#include "tests/support/bitmap_pixels.h"

namespace mirelo {
namespace {

using testing::Bytes;
using testing::PixelsOf;
using testing::Save;

// Our reader reads the saved file back to frame 0's indices and colours.
void ExpectReadsBack(TGIFImage& image, const std::string& what) {
  const Bytes file = Save(image);
  TSpanStream stream(file);
  TGIFImage read;
  read.LoadFromStream(stream);
  ASSERT_EQ(read.Frames().Count(), 1) << what;
  const TGIFSubImage& written = image.Frames().Frame(0);
  const TGIFSubImage& back = read.Frames().Frame(0);
  EXPECT_TRUE(std::ranges::equal(back.PixelIndices(), written.PixelIndices())) << what;
  // A table in a file has a power of two entries, so 5 written colours may come back as 8. Only
  // the written entries are compared; the padding is left out.
  ASSERT_GE(back.LocalColors().EntryCount(), written.LocalColors().EntryCount()) << what;
  for (int i = 0; i < written.LocalColors().EntryCount(); ++i)
    ASSERT_EQ(back.LocalColors().ColorAt(i), written.LocalColors().ColorAt(i)) << what << ", colour " << i;
}

// The cube entry a colour maps to: each component to level (c + 3) div 51.
int CubeIndex(TColor color) {
  // Each level starts 3 below its own value: 47 gives level 0, 48 gives 1, and only 252 to 255
  // give 5. RGB(255, 48, 0) thus becomes 36 * 5 + 6 * 1 + 0 = 186.
  const int r = (GetRValue(color) + 3) / 51, g = (GetGValue(color) + 3) / 51, b = (GetBValue(color) + 3) / 51;
  return 36 * r + 6 * g + b;
}
// The inverse for a cube index below 216: 186 splits into 186 / 36 = 5, 186 / 6 % 6 = 1 and 186 %
// 6 = 0, which is RGB(255, 51, 0).
TColor CubeColor(int index) {
  return RGB(static_cast<uint8_t>(51 * (index / 36)), static_cast<uint8_t>(51 * (index / 6 % 6)),
             static_cast<uint8_t>(51 * (index % 6)));
}

// A colour table of `count` distinct colours.
std::vector<TRGBQuad> TableOf(int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<TRGBQuad> table;
  // The third field counts up, which keeps the entries distinct whatever the random bytes are, as
  // long as `count` is at most 256.
  for (int i = 0; i < count; ++i)
    table.push_back(
        TRGBQuad{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(i), 0});
  return table;
}

// A bitmap of the format whose pixels cover the colour table (paletted) or
// a spread of colours (the rest).
std::unique_ptr<TBitmap> MakeBitmap(TPixelFormat format, int width, int height, int colors, uint32_t seed) {
  // `colors` matters only for paletted formats, where it must be above 0 because the index is
  // taken modulo it; the other formats are called with 0. The same seed gives the same bitmap
  // again.
  auto bitmap = std::make_unique<TBitmap>(width, height, format);
  std::mt19937 random(seed);
  if (IsPaletted(format)) {
    bitmap->SetColorTable(TableOf(colors, seed));
    const int bits = BitsPerPixel(format);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = bitmap->ScanLine(y);
      for (int x = 0; x < width; ++x) {
        // The random step of 0 to 2 breaks up the diagonal pattern, and the modulo keeps the index
        // inside the table: x = 4, y = 2, step 1 and 5 colours give 11 % 5 = 1.
        const unsigned index = static_cast<unsigned>((x + 3 * y + static_cast<int>(random() % 3)) % colors);
        if (bits == 8) {
          row[x] = static_cast<uint8_t>(index);
        } else if (bits == 4) {
          // The left pixel of a pair sits in the high half of the byte. An even x keeps the low
          // half and shifts its index up by 4; an odd x keeps the high half, so the neighbour
          // already written survives.
          row[x / 2] = static_cast<uint8_t>((row[x / 2] & (x % 2 ? 0xF0 : 0x0F)) | (index << (x % 2 ? 0 : 4)));
        } else {
          // The leftmost pixel is the highest bit: x = 10 clears and then sets bit 5 (0x20) of
          // byte 1, leaving the other seven pixels alone.
          row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) | (index << (7 - x % 8)));
        }
      }
    }
    return bitmap;
  }
  // Red runs from 0 to 255 across the row, green is noise, and blue wraps at 256, so row 7 starts
  // at 280 - 256 = 24. The max() avoids a division by zero for a bitmap one pixel wide.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap->SetPixel(x, y,
                       RGB(static_cast<uint8_t>(x * 255 / std::max(1, width - 1)), static_cast<uint8_t>(random()),
                           static_cast<uint8_t>(y * 40 + x)));
  return bitmap;
}

// An ASSERT returns without a value, which a function with a result cannot do, so a failed decode
// is recorded with EXPECT and the caller still receives the result.
testing::ReferenceGif SaveAndDecode(TGIFImage& image) {
  const auto decoded = testing::DecodeWithGiflib(Save(image));
  EXPECT_TRUE(decoded.ok) << decoded.error;
  return decoded;
}

TEST(BitmapImport, OneBlackPixelMakesThe799ByteFile) {
  TBitmap bitmap(1, 1, TPixelFormat::pf24bit);
  TGIFImage image;
  image.Assign(&bitmap);
  const Bytes bytes = Save(image);
  // 6 bytes of signature, 7 of screen descriptor, 10 of image descriptor, 256 * 3 = 768 of local
  // colour table, and 8 for the code size, one data block, its terminator and the trailer.
  ASSERT_EQ(bytes.size(), 799u);
  Bytes expected = {'G',  'I',  'F',  '8',  '7',  'a',  0x01, 0x00, 0x01, 0x00, 0x77, 0x00,
                    0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x87};
  for (int i = 0; i < 216; ++i) {
    const TColor c = CubeColor(i);
    expected.insert(expected.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
  }
  // The cube fills 216 of the 256 entries; the other 40 are written as black.
  expected.insert(expected.end(), 40 * 3, 0);
  // Codes 256, 0, 257 at 9 bits.
  expected.insert(expected.end(), {0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x3B});
  EXPECT_EQ(bytes, expected);
}

TEST(BitmapImport, PalettedBitmapsKeepTheirColoursAndIndices) {
  struct Case {
    TPixelFormat format;
    int colors;
    int width, height;
  };
  const std::vector<Case> cases = {
      {TPixelFormat::pf1bit, 2, 1, 1},     {TPixelFormat::pf1bit, 2, 13, 7},     {TPixelFormat::pf4bit, 16, 9, 5},
      {TPixelFormat::pf4bit, 5, 31, 3},    {TPixelFormat::pf8bit, 2, 4, 4},      {TPixelFormat::pf8bit, 20, 17, 11},
      {TPixelFormat::pf8bit, 100, 65, 33}, {TPixelFormat::pf8bit, 256, 130, 70},
  };
  uint32_t seed = 5;
  for (const Case& c : cases) {
    auto bitmap = MakeBitmap(c.format, c.width, c.height, c.colors, seed++);
    // Taken from the bitmap before the import, so the expected colours owe nothing to the GIF
    // code.
    const std::vector<TColor> colors = PixelsOf(*bitmap);
    TGIFImage image;
    image.Assign(bitmap.get());
    ASSERT_EQ(image.Frames().Count(), 1);
    const TGIFSubImage& frame = image.Frames().Frame(0);
    EXPECT_EQ(frame.LocalColors().EntryCount(), c.colors);
    EXPECT_EQ(frame.Width(), c.width);
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
    ExpectReadsBack(image, std::to_string(c.colors) + " colours");
    const auto decoded = SaveAndDecode(image);
    ASSERT_EQ(decoded.frames.size(), 1u);
    const auto& out = decoded.frames[0];
    EXPECT_EQ(decoded.version, "87a");
    // The frame keeps the exact count checked above, while the file must round up to a power of
    // two: 20 colours need at least 5 index bits and so 32 entries.
    EXPECT_EQ(out.colors.size(), size_t{1} << frame.LocalColors().IndexBits());
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const size_t i = static_cast<size_t>(y) * c.width + x;
        ASSERT_EQ(out.ColorAt(x, y), colors[i]) << c.colors << " colours, pixel " << x << ", " << y;
        ASSERT_EQ(out.indices[i], frame.PixelIndices()[i]);
      }
    }
  }
}

TEST(BitmapImport, TrueColourBitmapsBecomeTheCubeColourOfEveryPixel) {
  struct Case {
    TPixelFormat format;
    int width, height;
  };
  const std::vector<Case> cases = {
      {TPixelFormat::pf15bit, 7, 3},   {TPixelFormat::pf16bit, 9, 9},  {TPixelFormat::pf24bit, 1, 1},
      {TPixelFormat::pf24bit, 41, 17}, {TPixelFormat::pf32bit, 33, 5}, {TPixelFormat::pfDevice, 6, 13},
  };
  uint32_t seed = 50;
  for (const Case& c : cases) {
    auto bitmap = MakeBitmap(c.format, c.width, c.height, 0, seed++);
    // Read back from the bitmap rather than taken from what was drawn, because 15- and 16-bit
    // pixels store fewer bits per component and the cube colour must follow from the stored value.
    const std::vector<TColor> colors = PixelsOf(*bitmap);
    TGIFImage image;
    image.Assign(bitmap.get());
    const TGIFSubImage& frame = image.Frames().Frame(0);
    // The table has the full 256 entries although the cube uses only the first 216, which is why
    // each index can be compared with CubeIndex directly.
    ASSERT_EQ(frame.LocalColors().EntryCount(), 256);
    ExpectReadsBack(image, std::to_string(BitsPerPixel(c.format)) + " bits");
    const Bytes bytes = Save(image);
    // Byte 10 holds the screen descriptor's flags. Its top bit is clear, so the file has no global
    // table.
    EXPECT_EQ(bytes[10], 0x77);
    // With nothing between the 13 leading bytes and the image descriptor, that descriptor's flags
    // are at 13 + 9 = 22. 0x80 announces a local table, and the low bits, 7, give it 2^(7 + 1) =
    // 256 entries.
    EXPECT_EQ(bytes[22], 0x87);
    const auto decoded = testing::DecodeWithGiflib(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const auto& out = decoded.frames[0];
    for (size_t i = 0; i < colors.size(); ++i) {
      ASSERT_EQ(out.indices[i], CubeIndex(colors[i])) << "pixel " << i;
      ASSERT_EQ(out.colors[out.indices[i]], CubeColor(CubeIndex(colors[i])));
    }
  }
}

TEST(BitmapImport, TheSourceBitmapNeverChanges) {
  // A 32-bit source is read as 24-bit rows, one at a time: its own format,
  // pixels and sharing stay, and the frame holds the same indices as for the
  // source converted to 24 bits first.
  for (uint8_t method : {0, 6, 8}) {
    // Sixteen pixels can hold at most 16 colours, so method 0, which lists the colours unreduced,
    // cannot overflow the table here.
    auto bitmap = MakeBitmap(TPixelFormat::pf32bit, 4, 4, 0, 1);
    const std::vector<TColor> before = PixelsOf(*bitmap);
    TBitmap other;
    // A second holder of the same pixels. Had the import converted or written to the source, the
    // two would no longer share them, and the check below would fail.
    other.Assign(bitmap.get());
    TGIFImage image;
    image.reductionMethod = method;
    image.Assign(bitmap.get());
    EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf32bit) << int{method};
    EXPECT_EQ(PixelsOf(*bitmap), before) << int{method};
    EXPECT_TRUE(bitmap->SharesPixelsWith(other)) << int{method};
    // The frame keeps the picture as its indices alone, not a second copy.
    EXPECT_EQ(image.Frames().Frame(0).RenderedBitmap(), nullptr) << int{method};

    TBitmap converted;
    converted.Assign(bitmap.get());
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    TGIFImage from_24_bits;
    from_24_bits.reductionMethod = method;
    from_24_bits.Assign(&converted);
    // Comparing whole files covers the indices, the colour table and the descriptors at once.
    EXPECT_EQ(Save(image), Save(from_24_bits)) << int{method};
  }
  // Paletted sources are read as they are.
  auto paletted = MakeBitmap(TPixelFormat::pf4bit, 4, 4, 16, 1);
  TGIFImage image;
  image.Assign(paletted.get());
  EXPECT_EQ(paletted->PixelFormat(), TPixelFormat::pf4bit);
}

TEST(BitmapImport, EveryReductionMethodAndDitherKindGivesAFileGiflibAndOurReaderRead) {
  auto source = MakeBitmap(TPixelFormat::pf24bit, 37, 23, 0, 9);
  struct Setting {
    uint8_t method, dither;
  };
  std::vector<Setting> settings;
  // Methods 1 to 8 run with dither kind 0, then the other kinds run on method 6, with two more
  // pairs to mix them. Method 0 is limited to 256 colours and method 9 needs a custom palette, so
  // both have tests of their own.
  for (uint8_t method = 1; method <= 8; ++method) settings.push_back({method, 0});
  for (uint8_t dither = 1; dither <= 6; ++dither) settings.push_back({6, dither});
  settings.push_back({7, 1});
  settings.push_back({3, 2});
  for (const Setting& s : settings) {
    TBitmap bitmap;
    bitmap.Assign(source.get());
    TGIFImage image;
    image.reductionMethod = s.method;
    image.ditherKind = s.dither;
    image.Assign(&bitmap);
    const TGIFSubImage& frame = image.Frames().Frame(0);
    ExpectReadsBack(image, "method " + std::to_string(s.method) + ", dither " + std::to_string(s.dither));
    const auto decoded = SaveAndDecode(image);
    ASSERT_EQ(decoded.frames.size(), 1u) << "method " << int{s.method} << ", dither " << int{s.dither};
    const auto& out = decoded.frames[0];
    EXPECT_EQ(out.indices, Bytes(frame.PixelIndices().begin(), frame.PixelIndices().end()));
    // giflib's table includes the padding up to a power of two, so an index into the padding would
    // still decode. The limit is therefore the frame's own entry count.
    for (uint8_t index : out.indices) ASSERT_LT(index, frame.LocalColors().EntryCount());
    for (int i = 0; i < frame.LocalColors().EntryCount(); ++i)
      ASSERT_EQ(out.colors[static_cast<size_t>(i)], frame.LocalColors().ColorAt(i));
  }
}

TEST(BitmapImport, AnUnusableReductionLeavesTheImageEmpty) {
  // Method 9 is refused here because no custom palette is set; 10 and 200 are beyond the methods,
  // and 7 is beyond the dither kinds.
  for (auto [method, dither] : {std::pair<uint8_t, uint8_t>{9, 0}, {10, 0}, {200, 0}, {6, 7}}) {
    auto bitmap = MakeBitmap(TPixelFormat::pf24bit, 5, 5, 0, 3);
    TGIFImage image;
    image.reductionMethod = method;
    image.ditherKind = dither;
    EXPECT_THROW(image.Assign(bitmap.get()), EInvalidGraphicOperation);
    // The exception must not leave a half-built frame behind in the image.
    EXPECT_TRUE(image.Empty());
  }
}

TEST(BitmapImport, MethodNineMapsOntoTheImagesCustomPalette) {
  TBitmap bitmap(4, 1, TPixelFormat::pf24bit);
  const TColor pixels[] = {RGB(250, 10, 10), RGB(10, 10, 240), RGB(0, 0, 0), RGB(20, 250, 30)};
  for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, 0, pixels[x]);
  TGIFImage image;
  image.reductionMethod = 9;
  // Red, green, blue: each pixel takes its nearest, black the nearest too.
  image.customPalette = CreatePalette({TRGBQuad{0, 0, 255, 0}, TRGBQuad{0, 255, 0, 0}, TRGBQuad{255, 0, 0, 0}});
  image.Assign(&bitmap);
  const auto decoded = SaveAndDecode(image);
  ASSERT_EQ(decoded.frames.size(), 1u);
  // Black is equally far from all three entries, 255 in one component each, and the tie goes to
  // entry 0. The other pixels each have one clearly dominant component.
  EXPECT_EQ(decoded.frames[0].indices, (Bytes{0, 2, 0, 1}));
  // TRGBQuad lists blue first, so the palette's {0, 0, 255, 0} is red.
  EXPECT_EQ(decoded.frames[0].colors[0], clRed);
  EXPECT_EQ(decoded.frames[0].colors[1], clLime);
  EXPECT_EQ(decoded.frames[0].colors[2], clBlue);
}

TEST(BitmapImport, WithoutReductionColoursAreListedInOrderOfFirstAppearance) {
  TBitmap bitmap(3, 2, TPixelFormat::pf24bit);
  const std::vector<TColor> colors = {clRed, clBlue, clRed, clLime, RGB(1, 2, 3), clWhite};
  for (int i = 0; i < 6; ++i) bitmap.SetPixel(i % 3, i / 3, colors[static_cast<size_t>(i)]);
  TGIFImage image;
  image.reductionMethod = 0;
  image.Assign(&bitmap);
  const TGIFSubImage& frame = image.Frames().Frame(0);
  TGIFColorMap& table = frame.LocalColors();
  ASSERT_EQ(table.EntryCount(), 5);
  const std::vector<TColor> order = {clRed, clBlue, clLime, RGB(1, 2, 3), clWhite};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(table.ColorAt(i), order[static_cast<size_t>(i)]);
  // The third pixel repeats red and gets index 0 again, so six pixels make five entries.
  EXPECT_EQ(Bytes(frame.PixelIndices().begin(), frame.PixelIndices().end()), (Bytes{0, 1, 0, 2, 3, 4}));
  const auto decoded = SaveAndDecode(image);
  // The cube would have turned this colour into black, (1 + 3) / 51 being 0; without reduction it
  // reaches the file exactly.
  EXPECT_EQ(decoded.frames[0].ColorAt(1, 1), RGB(1, 2, 3));
}

TEST(BitmapImport, WithoutReductionThe257thColourOverflows) {
  TBitmap bitmap(300, 1, TPixelFormat::pf24bit);
  // Red wraps after 255 and green then steps to 1, so the 300 pixels are all different: x = 256
  // gives RGB(0, 1, 0), the 257th colour, instead of repeating black.
  for (int x = 0; x < 300; ++x) bitmap.SetPixel(x, 0, RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(x / 256), 0));
  TGIFImage image;
  image.reductionMethod = 0;
  try {
    image.Assign(&bitmap);
    FAIL() << "300 colours fit in a table";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  EXPECT_TRUE(image.Empty());
}

TEST(BitmapImport, AnEmptyBitmapGivesOneEmptyFrame) {
  TBitmap bitmap;
  TGIFImage image;
  image.Assign(&bitmap);
  EXPECT_EQ(image.Frames().Count(), 1);
  EXPECT_TRUE(image.Frames().Frame(0).Empty());
  // The empty frame is counted in the image but writes no image descriptor: the trailer 0x3B
  // follows directly after the 6 bytes of signature and 7 of screen descriptor.
  EXPECT_EQ(Save(image), (Bytes{'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0x77, 0, 0, 0x3B}));
}

TEST(BitmapImport, ABitmapTooWideForAGIFIsRefused) {
  // GIF stores widths in 16 bits, so 65535 is the widest possible; 65536 would be cut to 0 in the
  // file.
  TBitmap bitmap(65536, 1, TPixelFormat::pf8bit);
  TGIFImage image;
  try {
    image.Assign(&bitmap);
    FAIL() << "a 65536-pixel row was imported";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid image dimensions");
  }
  EXPECT_TRUE(image.Empty());
}

TEST(BitmapImport, ATransparentBitmapGetsATransparentColourOfItsOwn) {
  TBitmap bitmap(4, 3, TPixelFormat::pf24bit);
  // White, lime and red have only components of 0 and 255, which the cube holds exactly, so the
  // default reduction leaves them unchanged and the lime pixels still match the transparent
  // colour.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) bitmap.SetPixel(x, y, x == 0 ? clWhite : (y == 1 ? clLime : clRed));
  bitmap.SetTransparent(true);
  bitmap.SetTransparentColor(clLime);
  TGIFImage image;
  image.Assign(&bitmap);
  const TGIFSubImage& frame = image.Frames().Frame(0);
  // Sorted by use, the unused cube entries are gone: red (6), white (3),
  // lime (3) in some order, then the transparent entry.
  ASSERT_EQ(frame.LocalColors().EntryCount(), 4);
  ASSERT_TRUE(frame.HasTransparency());
  ASSERT_NE(frame.ControlBlock(), nullptr);
  // The new entry follows the three sorted colours, so it has index 3. Lime keeps its own entry
  // besides, which makes four in total.
  EXPECT_EQ(frame.ControlBlock()->TransparentColorIndex(), 3);
  // Only red has a certain place after the sort, with six pixels; white and lime tie at three.
  EXPECT_EQ(frame.LocalColors().ColorAt(0), clRed);

  const auto decoded = SaveAndDecode(image);
  // The transparent index is carried by a graphic control extension, which exists only from
  // version 89a on.
  EXPECT_EQ(decoded.version, "89a");
  const auto& out = decoded.frames[0];
  EXPECT_EQ(out.transparent_index, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The lime pixels have moved to the transparent entry. The pixel at x = 0 of this row is
      // white and must keep its colour.
      if (y == 1 && x > 0) {
        EXPECT_EQ(out.indices[static_cast<size_t>(y * 4 + x)], 3);
      } else {
        EXPECT_EQ(out.ColorAt(x, y), x == 0 ? clWhite : clRed);
      }
    }
  }
}

TEST(BitmapImport, TransparencyNeedsAPixelOfTheColourAndRoomInTheTable) {
  // No pixel has the transparent colour: no extension, no extra entry.
  TBitmap bitmap(2, 2, TPixelFormat::pf8bit);
  bitmap.SetColorTable({{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}});
  // Entry 2, the lime one, is in the table, but no pixel refers to it: being listed is not enough
  // to make the frame transparent.
  bitmap.ScanLine(0)[1] = 1;
  bitmap.ScanLine(1)[0] = 1;
  bitmap.ScanLine(1)[1] = 1;
  bitmap.SetTransparent(true);
  bitmap.SetTransparentColor(clLime);
  TGIFImage image;
  image.Assign(&bitmap);
  const TGIFSubImage& frame = image.Frames().Frame(0);
  EXPECT_FALSE(frame.HasTransparency());
  EXPECT_EQ(frame.Extensions().Count(), 0);
  EXPECT_EQ(frame.LocalColors().EntryCount(), 2);  // the unused entry was dropped by the sort

  // Every one of 256 entries in use: no room for a transparent one.
  TBitmap full(256, 1, TPixelFormat::pf8bit);
  std::vector<TRGBQuad> table;
  for (int i = 0; i < 256; ++i) table.push_back({static_cast<uint8_t>(i), 0, 0, 0});
  full.SetColorTable(table);
  for (int x = 0; x < 256; ++x) full.ScanLine(0)[x] = static_cast<uint8_t>(x);
  full.SetTransparent(true);
  // This is entry 7, which pixel 7 uses, so the colour does occur and only the full table stands
  // in the way of transparency.
  full.SetTransparentColor(RGB(0, 0, 7));
  image.Assign(&full);
  EXPECT_FALSE(image.Frames().Frame(0).HasTransparency());
  EXPECT_EQ(image.Frames().Frame(0).LocalColors().EntryCount(), 256);
}

TEST(BitmapImport, ReportsConvertingProgressFromTheFrame) {
  auto bitmap = MakeBitmap(TPixelFormat::pf8bit, 3, 70, 4, 2);
  TGIFImage image;
  struct Step {
    bool from_frame;
    TProgressStage stage;
    int percent;
  };
  std::vector<Step> steps;
  image.OnProgress = [&](TObject* sender, TProgressStage stage, uint8_t percent, bool, const TRect&,
                         const std::string& message) {
    EXPECT_EQ(message, "Converting...");
    steps.push_back({dynamic_cast<TGIFSubImage*>(sender) != nullptr, stage, percent});
  };
  image.Assign(bitmap.get());
  // A start, one report for every 32nd row (0, 32 and 64 of the 70), and an end. The percentages
  // are rounded: 3200 / 70 = 45.7 becomes 46 and 6400 / 70 = 91.4 becomes 91.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_TRUE(steps[0].from_frame);
  EXPECT_EQ(steps[0].stage, TProgressStage::psStarting);
  EXPECT_EQ(steps[1].percent, 0);
  EXPECT_EQ(steps[2].percent, 46);  // row 32 of 70
  EXPECT_EQ(steps[3].percent, 91);  // row 64
  EXPECT_EQ(steps[4].stage, TProgressStage::psEnding);
  EXPECT_EQ(steps[4].percent, 100);
}

TEST(BitmapImport, PicturesAndOtherGraphicsAreImportedThroughABitmap) {
  auto bitmap = MakeBitmap(TPixelFormat::pf8bit, 5, 4, 7, 8);
  TPicture picture;
  picture.Bitmap().Assign(bitmap.get());
  TGIFImage image;
  image.Assign(&picture);
  ASSERT_EQ(image.Frames().Count(), 1);
  EXPECT_EQ(image.Frames().Frame(0).Width(), 5);
  // The seven-entry table arrives unreduced, so a paletted bitmap inside a picture is treated like
  // one assigned directly; the cube would have given 256 entries.
  EXPECT_EQ(image.Frames().Frame(0).LocalColors().EntryCount(), 7);
}

TEST(BitmapImport, TheRunLengthEncoderWritesImportedBitmapsToo) {
  auto bitmap = MakeBitmap(TPixelFormat::pf24bit, 123, 45, 0, 77);
  const std::vector<TColor> colors = PixelsOf(*bitmap);
  TGIFImage image;
  image.encoderKind = gif_encoders::kRunLength;
  image.Assign(bitmap.get());
  // giflib knows nothing of the encoder used, so the run-length encoder's output has to be a valid
  // LZW stream that decodes to the same cube indices.
  const auto decoded = SaveAndDecode(image);
  ASSERT_EQ(decoded.frames.size(), 1u);
  for (size_t i = 0; i < colors.size(); ++i) ASSERT_EQ(decoded.frames[0].indices[i], CubeIndex(colors[i]));
}

}  // namespace
}  // namespace mirelo
