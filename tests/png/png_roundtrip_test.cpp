// What the writer produces, read back by libpng.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "platform/pixel_rows.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"
#include "tests/support/reference_png.h"

namespace mirelo {
namespace {

using testing::ChunkTypes;
using testing::RandomBitmap;
using testing::SaveToBytes;
using testing::SplitChunks;

// One way to set up the writer; `name` goes into the failure trace, so a failing combination can
// be told from the others.
struct Settings {
  const char* name;
  uint8_t interlace;
  TFilterSet filters;
};
// Interlacing and filtering are varied together because Adam7 filters the rows of its passes,
// which are shorter than the picture's rows and start afresh in each pass.
const Settings kSettings[] = {
    {"default", 0, {TFilterType::Sub}},    {"Adam7", 1, {TFilterType::Sub}},
    {"all filters", 0, TFilterSet::All()}, {"Adam7, all filters", 1, TFilterSet::All()},
    {"Paeth", 0, {TFilterType::Paeth}},
};

// Both kinds of source are here: paletted formats, which must produce a PLTE chunk, and
// direct-colour ones, which must not.
const TPixelFormat kFormats[] = {TPixelFormat::pf1bit,  TPixelFormat::pf4bit,  TPixelFormat::pf8bit,
                                 TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                 TPixelFormat::pf32bit, TPixelFormat::pfDevice};

// IHDR, an optional PLTE, an optional tRNS, one or more IDAT, IEND.
void ExpectChunkOrder(const std::vector<std::string>& types, bool palette, bool transparency) {
  std::vector<std::string> expected{"IHDR"};
  if (palette) expected.push_back("PLTE");
  if (transparency) expected.push_back("tRNS");
  // `i` starts at the first chunk after the fixed ones and is moved past the IDAT run. For IHDR,
  // PLTE, IDAT, IDAT, IEND it goes from 2 to 4, the last index.
  size_t i = expected.size();
  // At least one IDAT and the IEND must follow the fixed chunks. This also keeps the iterator
  // range and the indexing below inside the list.
  ASSERT_GT(types.size(), i + 1);
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + static_cast<ptrdiff_t>(i)), expected);
  while (i + 1 < types.size() && types[i] == "IDAT") ++i;
  EXPECT_GT(i, expected.size()) << "no IDAT chunk";
  // Stopping before the last index means that something other than IDAT interrupts the run;
  // types[i] then names it.
  EXPECT_EQ(i, types.size() - 1) << "unexpected chunk " << types[i];
  EXPECT_EQ(types.back(), "IEND");
}

// Meant for pictures without transparency, since an alpha other than 255 fails. The expected
// colour comes from the bitmap's own GetPixel, so 15- and 16-bit formats are compared after their
// widening to 8 bits per channel.
void ExpectSameColours(const TBitmap& bitmap, const testing::RgbaImage& decoded) {
  ASSERT_EQ(decoded.width, bitmap.Width());
  ASSERT_EQ(decoded.height, bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor c = bitmap.GetPixel(x, y);
      const uint8_t* p = decoded.Pixel(x, y);
      ASSERT_EQ(RGB(p[0], p[1], p[2]), c) << "pixel " << x << "," << y;
      ASSERT_EQ(p[3], 255) << "pixel " << x << "," << y;
    }
  }
}

// Our own reader takes the file back with the bitmap's colours.
std::unique_ptr<TPNGObject> ReadBack(const std::vector<uint8_t>& file) {
  auto png = std::make_unique<TPNGObject>();
  // A function that returns a value can't use ASSERT, so a failed load is recorded here and the
  // caller still gets an object to examine.
  EXPECT_EQ(testing::LoadError(*png, file), "");
  return png;
}

void ExpectReadBackAs(const TBitmap& bitmap, const std::vector<uint8_t>& file, uint8_t interlace) {
  const auto back = ReadBack(file);
  ASSERT_EQ(back->Width(), bitmap.Width());
  ASSERT_EQ(back->Height(), bitmap.Height());
  // The reader takes the setting from the file's header, which shows that the interlace method was
  // really written.
  EXPECT_EQ(back->InterlaceKind, interlace);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) ASSERT_EQ(back->GetPixel(x, y), bitmap.GetPixel(x, y)) << x << "," << y;
}

TEST(PngRoundTrip, EveryBitmapFormatAndOddWidth) {
  for (const Settings& settings : kSettings) {
    for (TPixelFormat format : kFormats) {
      // The widths leave packed rows ending in the middle of a byte: at 1 bit, 7 pixels leave one
      // bit unused and 33 need a fifth byte. Widths 1 and 3 also leave some Adam7 passes without
      // columns.
      for (int width : {1, 3, 7, 9, 33}) {
        for (int height : {1, 5, 10}) {
          SCOPED_TRACE(::testing::Message()
                       << settings.name << ", " << BitsPerPixel(format) << " bits, " << width << "x" << height);
          // The seed depends on the size alone, so a given format and size has the same content
          // under all settings, and a difference points at the settings.
          auto bitmap = RandomBitmap(width, height, format, static_cast<uint32_t>(width * 131 + height));
          TPNGObject png;
          png.Assign(bitmap.get());
          // Setting these after Assign is enough, as they take effect when the image is saved.
          png.InterlaceKind = settings.interlace;
          png.FilterChoice = settings.filters;
          const std::vector<uint8_t> file = SaveToBytes(png);
          ExpectChunkOrder(ChunkTypes(SplitChunks(file)), IsPaletted(format), false);
          // libpng judges the file independently of our code. Our reader alone could not reveal a
          // mistake that it shares with the writer.
          ExpectSameColours(*bitmap, testing::ReadPngWithLibpng(file));
          ExpectReadBackAs(*bitmap, file, settings.interlace);
        }
      }
    }
  }
}

// Photo-like content, where every filter is worth something: with all five
// enabled the rows must come out with several filter types, and decode the
// same.
TEST(PngRoundTrip, AllFiltersAreUsedOnSmoothContent) {
  auto bitmap = std::make_unique<TBitmap>(64, 48, TPixelFormat::pf24bit);
  std::mt19937 random(3);
  // Red and green are gentle ramps, red with a little noise. Blue passes 255 towards the far
  // corner (63 × 47 / 8 = 370, stored as 114), so the content also has some sharp edges.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      bitmap->SetPixel(x, y, RGB(uint8_t(x * 4 + random() % 3), uint8_t(y * 5), uint8_t((x * y) / 8 + random() % 2)));
  for (uint8_t interlace : {0, 1}) {
    TPNGObject png;
    png.Assign(bitmap.get());
    png.FilterChoice = TFilterSet::All();
    png.InterlaceKind = interlace;
    const std::vector<uint8_t> file = SaveToBytes(png);
    ExpectSameColours(*bitmap, testing::ReadPngWithLibpng(file));
    // Only without interlacing do the rows have one common length, which is what finding the
    // filter bytes by a fixed step relies on.
    if (interlace == 0) {
      const std::vector<uint8_t> raw = testing::Inflate(testing::JoinedImageData(SplitChunks(file)));
      ASSERT_EQ(raw.size(), 48u * (64 * 3 + 1));
      std::set<uint8_t> used;
      // A row takes 64 × 3 + 1 = 193 bytes, so the filter bytes are at 0, 193, 386 and so on.
      for (size_t row = 0; row < 48; ++row) used.insert(raw[row * (64 * 3 + 1)]);
      EXPECT_GE(used.size(), 2u);
    }
  }
}

TEST(PngRoundTrip, ShortColourTable) {
  // The indices are 8 bits wide but the table has just 20 colours, so the writer must go by the
  // table's real length and not assume 256 entries.
  auto bitmap = RandomBitmap(11, 6, TPixelFormat::pf8bit, 8, /*colors=*/20);
  TPNGObject png;
  png.Assign(bitmap.get());
  ExpectSameColours(*bitmap, testing::ReadPngWithLibpng(SaveToBytes(png)));
}

TEST(PngRoundTrip, TopDownBitmap) {
  auto bitmap = RandomBitmap(9, 4, TPixelFormat::pf24bit, 9);
  // The expected colours are read after this call, through GetPixel, so the check is about the
  // writer following the bitmap's row order in memory.
  testing::MakeTopDown(*bitmap);
  TPNGObject png;
  png.Assign(bitmap.get());
  ExpectSameColours(*bitmap, testing::ReadPngWithLibpng(SaveToBytes(png)));
}

TEST(PngRoundTrip, TransparentPaletteEntry) {
  auto bitmap = RandomBitmap(12, 7, TPixelFormat::pf4bit, 10);
  // Taking the key from an existing pixel, (3, 2), guarantees that the colour is in the table and
  // in use.
  const unsigned key_index = PackedIndex(bitmap->ScanLine(2), 3, 4);
  const TColor key = bitmap->ColorTable()[key_index].ToColor();
  bitmap->SetTransparentColor(key);
  bitmap->SetTransparent(true);
  for (uint8_t interlace : {0, 1}) {
    TPNGObject png;
    png.Assign(bitmap.get());
    png.InterlaceKind = interlace;
    const std::vector<uint8_t> file = SaveToBytes(png);
    ExpectChunkOrder(ChunkTypes(SplitChunks(file)), true, true);
    // The search that follows needs no bounds check because the key was copied out of this same
    // table.
    const testing::RgbaImage decoded = testing::ReadPngWithLibpng(file);
    // The first entry of the key colour is transparent.
    unsigned first_key = 0;
    while (bitmap->ColorTable()[first_key].ToColor() != key) ++first_key;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 12; ++x) {
        // The comparison is by index and not by colour: if a later entry repeats the key colour,
        // pixels that use it must stay opaque.
        const bool transparent = PackedIndex(bitmap->ScanLine(y), x, 4) == first_key;
        EXPECT_EQ(decoded.Pixel(x, y)[3], transparent ? 0 : 255) << x << "," << y;
      }
  }
}

TEST(PngRoundTrip, TransparentRgbColour) {
  auto bitmap = RandomBitmap(8, 8, TPixelFormat::pf24bit, 11);
  const TColor key = RGB(10, 20, 30);
  // 3 and 8 have no common factor, so the eight key pixels fall into rows 0, 3, 6, 1, 4, 7, 2, 5:
  // one in each row and each column.
  for (int i = 0; i < 8; ++i) bitmap->SetPixel(i, (i * 3) % 8, key);
  bitmap->SetTransparentColor(key);
  bitmap->SetTransparent(true);
  TPNGObject png;
  png.Assign(bitmap.get());
  const std::vector<uint8_t> file = SaveToBytes(png);
  ExpectChunkOrder(ChunkTypes(SplitChunks(file)), false, true);
  const testing::RgbaImage decoded = testing::ReadPngWithLibpng(file);
  // Random pixels may happen to have the key colour as well. Comparing with GetPixel covers them,
  // since a colour key applies wherever the colour occurs.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(decoded.Pixel(x, y)[3], bitmap->GetPixel(x, y) == key ? 0 : 255) << x << "," << y;
}

// Grey, grey with alpha and RGB with alpha images at 8 and 16 bits, which
// the bitmap import does not produce but the writer takes from a picture
// buffer filled directly.
struct Layout {
  // The PNG colour type code: 0 is grey, 2 RGB, 4 grey with alpha, 6 RGB with alpha.
  uint8_t color_type;
  uint8_t depth;
};

std::unique_ptr<TPNGObject> FilledImage(Layout layout, uint32_t width, uint32_t height, uint32_t seed) {
  auto png = std::make_unique<TPNGObject>();
  TChunkIHDR& header = testing::AddImageChunks(*png, width, height, layout.depth, layout.color_type);
  std::mt19937 random(seed);
  uint8_t* bits = header.PictureBits();
  // The whole stride is filled, padding included. Bits outside the picture are therefore noise,
  // and a comparison must leave them out.
  for (size_t i = 0; i < header.RowStride() * height; ++i) bits[i] = static_cast<uint8_t>(random());
  // The plane is null for colour types without alpha. Where it exists it has one byte per pixel,
  // also at depth 16.
  if (uint8_t* alpha = header.AlphaPlane())
    for (size_t i = 0; i < size_t{width} * height; ++i) alpha[i] = static_cast<uint8_t>(random());
  return png;
}

// The samples the picture buffer stands for, as libpng should deliver them.
std::vector<uint16_t> ExpectedSamples(const TChunkIHDR& header, uint32_t x, uint32_t y) {
  const uint8_t* row = header.PictureRow(y);
  const bool wide = header.BitDepth == 16;
  // The buffer keeps one byte of a 16-bit sample, the high one: 0xAB stands for 0xAB00 in the
  // file.
  auto sample = [&](uint8_t v) { return static_cast<uint16_t>(wide ? v << 8 : v); };
  // The alpha plane has no row padding, so the offset is y × Width + x and not based on the row
  // stride. The 0 for a missing plane is not used by colour types 0 and 2.
  const uint8_t alpha = header.AlphaPlane() ? header.AlphaPlane()[size_t{y} * header.Width + x] : 0;
  switch (header.ColorType) {
    case 0:
      // At depth 16 a pixel has a whole byte in the buffer and is indexed directly; PackedIndex
      // handles the depths where the buffer holds the samples as the file packs them.
      return {wide ? sample(row[x]) : static_cast<uint16_t>(PackedIndex(row, static_cast<int>(x), header.BitDepth))};
    // The buffer stores blue, green, red, while PNG samples come as red, green, blue, hence the
    // offsets 2, 1, 0.
    case 2: return {sample(row[3 * x + 2]), sample(row[3 * x + 1]), sample(row[3 * x])};
    case 4: return {sample(row[x]), sample(alpha)};
    default: return {sample(row[3 * x + 2]), sample(row[3 * x + 1]), sample(row[3 * x]), sample(alpha)};
  }
}

// The same pixels in both pictures (the padding bits of packed rows and the
// low bytes of 16-bit samples, which the writer leaves out, aside), and the
// same alpha.
void ExpectSamePicture(const TPNGObject& original, const TPNGObject& read) {
  const TChunkIHDR& a = original.HeaderChunk();
  const TChunkIHDR& b = read.HeaderChunk();
  ASSERT_EQ(b.Width, a.Width);
  ASSERT_EQ(b.Height, a.Height);
  // The bit count of the picture buffer, which isn't the file's BitDepth: 16-bit samples are held
  // in 8 bits here, and RGB counts its three samples together.
  const int bits = a.PictureInfo.bmiHeader.biBitCount;
  for (uint32_t y = 0; y < a.Height; ++y) {
    // The last byte of a packed row may have unused bits filled with noise, so these pixels are
    // compared one at a time.
    if (bits < 8) {
      for (uint32_t x = 0; x < a.Width; ++x)
        ASSERT_EQ(PackedIndex(b.PictureRow(y), int(x), bits), PackedIndex(a.PictureRow(y), int(x), bits))
            << x << "," << y;
      continue;
    }
    // Just the bytes that carry pixels: 5 pixels at 24 bits are 15 bytes, and padding after them
    // is ignored.
    const size_t bytes = size_t{a.Width} * static_cast<size_t>(bits) / 8;
    ASSERT_EQ(std::vector<uint8_t>(b.PictureRow(y), b.PictureRow(y) + bytes),
              std::vector<uint8_t>(a.PictureRow(y), a.PictureRow(y) + bytes))
        << "row " << y;
  }
  if (a.AlphaPlane() != nullptr) {
    const size_t n = size_t{a.Width} * a.Height;
    ASSERT_NE(b.AlphaPlane(), nullptr);
    ASSERT_EQ(std::vector<uint8_t>(b.AlphaPlane(), b.AlphaPlane() + n),
              std::vector<uint8_t>(a.AlphaPlane(), a.AlphaPlane() + n));
  }
}

TEST(PngRoundTrip, GreyAndAlphaLayouts) {
  const Layout layouts[] = {{0, 1}, {0, 4}, {0, 8}, {0, 16}, {2, 16}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  for (const Settings& settings : kSettings) {
    for (const Layout& layout : layouts) {
      for (uint32_t width : {1u, 5u, 9u, 17u}) {
        SCOPED_TRACE(::testing::Message() << settings.name << ", colour type " << int(layout.color_type) << ", depth "
                                          << int(layout.depth) << ", width " << width);
        // More than 8 rows, so the 8 × 8 pattern of Adam7 starts a second time and is cut off
        // there.
        const uint32_t height = 11;
        auto png = FilledImage(layout, width, height, width + layout.depth);
        png->InterlaceKind = settings.interlace;
        png->FilterChoice = settings.filters;
        // The raw samples are read rather than RGBA, because a conversion to 8-bit colour would
        // hide errors in 16-bit values and in the number of channels.
        const testing::SampleImage decoded = testing::ReadSamplesWithLibpng(SaveToBytes(*png));
        const TChunkIHDR& header = png->HeaderChunk();
        ASSERT_EQ(decoded.width, width);
        ASSERT_EQ(decoded.height, height);
        ASSERT_EQ(decoded.color_type, layout.color_type);
        ASSERT_EQ(decoded.interlace, settings.interlace);
        for (uint32_t y = 0; y < height; ++y)
          for (uint32_t x = 0; x < width; ++x) {
            const std::vector<uint16_t> expected = ExpectedSamples(header, x, y);
            // Comparing vectors also checks their length, so a file with too many or too few
            // channels per pixel fails here.
            ASSERT_EQ(std::vector<uint16_t>(decoded.Pixel(x, y), decoded.Pixel(x, y) + decoded.channels), expected)
                << x << "," << y;
          }
        ExpectSamePicture(*png, *ReadBack(SaveToBytes(*png)));
      }
    }
  }
}

TEST(PngRoundTrip, ReaderKeepsTheTransparentColour) {
  auto palette = RandomBitmap(12, 7, TPixelFormat::pf4bit, 10);
  auto rgb = RandomBitmap(8, 8, TPixelFormat::pf24bit, 11);
  for (TBitmap* bitmap : {palette.get(), rgb.get()}) {
    // As in the tests above, the key is a colour the picture contains, so the transparency
    // concerns real pixels.
    const TColor key = bitmap->GetPixel(3, 2);
    bitmap->SetTransparentColor(key);
    bitmap->SetTransparent(true);
    TPNGObject png;
    png.Assign(bitmap);
    const auto back = ReadBack(SaveToBytes(png));
    EXPECT_EQ(back->TransparencyKind(), TTransparencyKind::ColourKeyed);
    EXPECT_EQ(back->TransparentColour(), key);
    TBitmap again;
    // The way back to a bitmap: the key has to survive bitmap, file, image and bitmap again, and
    // the colours must be unchanged, including those of the transparent pixels.
    again.Assign(back.get());
    EXPECT_TRUE(again.Transparent());
    EXPECT_EQ(again.TransparentColor(), key);
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) ASSERT_EQ(again.GetPixel(x, y), bitmap->GetPixel(x, y));
  }
}

}  // namespace
}  // namespace mirelo
