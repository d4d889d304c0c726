// Importing bitmaps: the header, palette and transparency they yield, and
// the picture buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/canvas.h"
#include "platform/pixel_rows.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::RandomBitmap;

// A format of at most 8 bits per pixel becomes a palette image of the same depth. The wider ones,
// pfDevice included, all become 24-bit RGB, so 15-, 16- and 32-bit pixels are converted on import.
TEST(BitmapImport, HeaderAndChunksByPixelFormat) {
  struct Case {
    TPixelFormat format;
    uint8_t color_type;
    uint8_t bit_depth;
    int picture_bits;
    int32_t palette_entries;  // 0: no PLTE chunk
  };
  const Case cases[] = {
      {TPixelFormat::pf1bit, 3, 1, 1, 2},   {TPixelFormat::pf4bit, 3, 4, 4, 16},   {TPixelFormat::pf8bit, 3, 8, 8, 256},
      {TPixelFormat::pf15bit, 2, 8, 24, 0}, {TPixelFormat::pf16bit, 2, 8, 24, 0},  {TPixelFormat::pf24bit, 2, 8, 24, 0},
      {TPixelFormat::pf32bit, 2, 8, 24, 0}, {TPixelFormat::pfDevice, 2, 8, 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(BitsPerPixel(c.format));
    auto bitmap = RandomBitmap(3, 2, c.format, 1);
    TPNGObject png;
    png.Assign(bitmap.get());
    const TChunkIHDR& header = png.HeaderChunk();
    EXPECT_EQ(header.Width, 3u);
    EXPECT_EQ(header.Height, 2u);
    EXPECT_EQ(header.ColorType, c.color_type);
    EXPECT_EQ(header.BitDepth, c.bit_depth);
    EXPECT_EQ(header.CompressionMethod, 0);
    EXPECT_EQ(header.FilterMethod, 0);
    EXPECT_EQ(header.InterlaceMethod, 0);
    EXPECT_EQ(header.PictureInfo.bmiHeader.biBitCount, c.picture_bits);
    // A positive height means bottom-up rows in a Windows bitmap header.
    EXPECT_EQ(header.PictureInfo.bmiHeader.biHeight, 2);
    EXPECT_EQ(header.RowStride(), RowBytes(3, c.picture_bits));
    EXPECT_EQ(header.UsesPalette(), c.palette_entries != 0);
    // Holds for pf32bit too: the fourth byte of its pixels is not taken as alpha.
    EXPECT_EQ(header.AlphaPlane(), nullptr);
    EXPECT_EQ(header.LowBytePlane(), nullptr);
    const TPNGList& chunks = png.ChunkSequence();
    // IHDR, IDAT and IEND, with PLTE at index 1 for the palette formats. IDAT and IEND are looked
    // up from the end below: at 2 and 3 with a palette, at 1 and 2 without.
    const size_t expected_count = c.palette_entries != 0 ? 4 : 3;
    ASSERT_EQ(chunks.Count(), expected_count);
    if (c.palette_entries != 0) {
      // ItemAs gives null for a chunk of another class, so this must stop the test before the next
      // line uses the pointer.
      ASSERT_NE(chunks.ItemAs<TChunkPLTE>(1), nullptr);
      EXPECT_EQ(chunks.ItemAs<TChunkPLTE>(1)->EntryCount, c.palette_entries);
      EXPECT_EQ(png.Palette()->Count(), static_cast<size_t>(c.palette_entries));
    }
    EXPECT_NE(chunks.ItemAs<TChunkIDAT>(expected_count - 2), nullptr);
    EXPECT_NE(chunks.ItemAs<TChunkIEND>(expected_count - 1), nullptr);
  }
}

// The picture holds every pixel in its colour, read through the image's
// canvas, whatever the bitmap's format and row order.
TEST(BitmapImport, PictureHoldsTheBitmapsColours) {
  for (TPixelFormat format :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit, TPixelFormat::pf16bit,
        TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pfDevice}) {
    for (bool top_down : {false, true}) {
      SCOPED_TRACE(::testing::Message() << BitsPerPixel(format) << " bits, top-down " << top_down);
      auto bitmap = RandomBitmap(7, 5, format, 2);
      // Only the order of the stored rows should differ. GetPixel still counts y from the top, so
      // the same comparison serves both cases.
      if (top_down) testing::MakeTopDown(*bitmap);
      TPNGObject png;
      png.Assign(bitmap.get());
      TCanvas* canvas = png.PictureCanvas();
      ASSERT_NE(canvas, nullptr);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(canvas->Pixel(x, y), bitmap->GetPixel(x, y)) << x << "," << y;
      // The picture is bottom-up even for a top-down bitmap, whose rows therefore have to be put
      // in the other order on import.
      EXPECT_TRUE(png.HeaderChunk().PictureHandle()->BottomUp());
    }
  }
}

// One bit per pixel gives exactly two entries, and they must keep the table's order, because the
// pixels are indices into it.
TEST(BitmapImport, PaletteComesFromTheColourTable) {
  auto bitmap = RandomBitmap(9, 1, TPixelFormat::pf1bit, 3);
  TPNGObject png;
  png.Assign(bitmap.get());
  const PaletteHandle palette = png.Palette();
  ASSERT_EQ(palette->Count(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(palette->entries[i].ToColor(), bitmap->ColorTable()[i].ToColor());
}

// The palette is as long as the bit depth allows, 1 << 8 = 256, however few colours the bitmap
// has. Entry 15 is the last from the 16-colour table, and entry 16 is the first one filled with
// black.
TEST(BitmapImport, ShortColourTableStillGives256Entries) {
  auto bitmap = RandomBitmap(4, 4, TPixelFormat::pf8bit, 4, /*colors=*/16);
  TPNGObject png;
  png.Assign(bitmap.get());
  EXPECT_EQ(png.ChunkSequence().ItemAs<TChunkPLTE>(1)->EntryCount, 256);
  const PaletteHandle palette = png.Palette();
  ASSERT_EQ(palette->Count(), 256u);
  EXPECT_EQ(palette->entries[15].ToColor(), bitmap->ColorTable()[15].ToColor());
  EXPECT_EQ(palette->entries[16].ToColor(), clBlack);
}

// The import takes the bitmap's pixels without a copy where it can; writing
// into the image afterwards must still leave the bitmap alone.
TEST(BitmapImport, LeavesTheBitmapUnchanged) {
  // With these two formats the picture has as many bits per pixel as the bitmap, 8 and 24, so the
  // pixels need no conversion.
  for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf24bit}) {
    auto bitmap = RandomBitmap(6, 3, format, 5);
    // A copy of the bytes, not the pointer: the image may hold the same buffer, and a write
    // through it would change both sides of the comparison.
    const std::vector<uint8_t> before(bitmap->Image().pixels.get(),
                                      bitmap->Image().pixels.get() + bitmap->Image().ByteSize());
    TPNGObject png;
    png.Assign(bitmap.get());
    // Writes both ways a user can: one pixel through the canvas, then a whole row of bytes
    // straight into the picture's memory. Each has to reach a buffer that the bitmap does not
    // share.
    png.PictureCanvas()->SetPixel(1, 1, RGB(9, 8, 7));
    std::memset(png.HeaderChunk().PictureBits(), 0x55, png.HeaderChunk().RowStride());
    const std::vector<uint8_t> after(bitmap->Image().pixels.get(),
                                     bitmap->Image().pixels.get() + bitmap->Image().ByteSize());
    EXPECT_EQ(after, before);
  }
}

// The first Assign gives the image a width of 2. Each refused bitmap must leave that image in
// place, so the width is checked again after every exception.
TEST(BitmapImport, EmptyBitmapIsRefusedAndTheImageKept) {
  auto bitmap = RandomBitmap(2, 2, TPixelFormat::pf24bit, 6);
  TPNGObject png;
  png.Assign(bitmap.get());
  for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    TBitmap empty(w, h, TPixelFormat::pf24bit);
    try {
      png.Assign(&empty);
      // Does not end the test, so the remaining sizes are still tried.
      ADD_FAILURE() << "accepted " << w << "x" << h;
    } catch (const EPngError& e) {
      EXPECT_NE(e.Message().find("at least one pixel wide and one pixel high"), std::string::npos);
    }
    EXPECT_EQ(png.Width(), 2);
  }
}

// A palette image's tRNS chunk holds one alpha byte per entry, starting at entry 0, and entries
// past its end count as opaque. With the colour at entry 5 the chunk needs 6 bytes: five of 255
// and a final 0.
TEST(BitmapImport, TransparentPaletteEntryBecomesAlphaZero) {
  auto bitmap = RandomBitmap(4, 4, TPixelFormat::pf8bit, 7);
  std::vector<TRGBQuad> table = bitmap->ColorTable();
  // TRGBQuad lists blue, green, red, so this is the RGB(10, 20, 30) set as the transparent colour
  // below.
  table[5] = TRGBQuad{30, 20, 10, 0};
  table[9] = table[5];  // a later duplicate is not the one taken
  bitmap->SetColorTable(table);
  bitmap->SetTransparentColor(RGB(10, 20, 30));
  bitmap->SetTransparent(true);
  TPNGObject png;
  png.Assign(bitmap.get());
  // Index 2 lies between PLTE and IDAT, where PNG requires tRNS to stand.
  auto* trns = png.ChunkSequence().ItemAs<TChunktRNS>(2);
  ASSERT_NE(trns, nullptr);
  EXPECT_TRUE(trns->SingleColour);
  EXPECT_EQ(trns->ChunkDataSize(), 6u);
  const auto chunks = testing::SplitChunks(testing::SaveToBytes(png));
  ASSERT_EQ(chunks[2].type, "tRNS");
  EXPECT_EQ(chunks[2].data, (std::vector<uint8_t>{255, 255, 255, 255, 255, 0}));
}

// PNG allows no more alpha values than palette entries: a transparent
// colour the palette lacks gives no tRNS chunk at all.
TEST(BitmapImport, TransparentColourOutsideThePaletteGivesNoTransparency) {
  for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf8bit}) {
    auto bitmap = std::make_unique<TBitmap>(3, 3, format);
    // 2 or 256 entries, all of the colour (1, 1, 1), so that the transparent colour set below
    // cannot match by chance as it might in a random table.
    std::vector<TRGBQuad> table(size_t{1} << BitsPerPixel(format), TRGBQuad{1, 1, 1, 0});
    bitmap->SetColorTable(table);
    bitmap->SetTransparentColor(RGB(200, 100, 50));
    bitmap->SetTransparent(true);
    TPNGObject png;
    png.Assign(bitmap.get());
    EXPECT_EQ(png.ChunkSequence().FindByClass<TChunktRNS>(), nullptr);
    EXPECT_EQ(testing::ChunkTypes(testing::SplitChunks(testing::SaveToBytes(png))),
              (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  }
}

// An RGB image's tRNS chunk holds one colour as three 16-bit big-endian samples, so red 10 is
// written as 0, 10. With no PLTE the chunk comes second.
TEST(BitmapImport, TransparentColourOfAnRgbImageIsWrittenAsItsKey) {
  auto bitmap = RandomBitmap(4, 4, TPixelFormat::pf24bit, 8);
  bitmap->SetTransparentColor(RGB(10, 20, 30));
  bitmap->SetTransparent(true);
  TPNGObject png;
  png.Assign(bitmap.get());
  const auto chunks = testing::SplitChunks(testing::SaveToBytes(png));
  EXPECT_EQ(testing::ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{0, 10, 0, 20, 0, 30}));
}

// Without a fixed colour a bitmap's transparent colour is that of its
// bottom-left pixel.
TEST(BitmapImport, AutomaticTransparentColourIsTheBottomLeftPixel) {
  auto bitmap = RandomBitmap(4, 4, TPixelFormat::pf24bit, 9);
  bitmap->SetTransparent(true);
  // y counts from the top, so row 3 is the bottom one of four.
  const TColor corner = bitmap->GetPixel(0, 3);
  TPNGObject png;
  png.Assign(bitmap.get());
  const auto chunks = testing::SplitChunks(testing::SaveToBytes(png));
  EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{0, GetRValue(corner), 0, GetGValue(corner), 0, GetBValue(corner)}));
}

// An import yields only colour types 2 and 3, so the grey header is built by hand. The key is a
// single 16-bit sample: red 77 gives 0, 77, while green 1 and blue 2 are ignored.
TEST(BitmapImport, GreyKeyIsTheRedSample) {
  TPNGObject png;
  TChunkIHDR header(png);
  header.Width = 1;
  header.Height = 1;
  header.BitDepth = 8;
  header.ColorType = 0;
  TChunktRNS trns(png);
  ASSERT_TRUE(trns.SetTransparentColor(header, RGB(77, 1, 2)));
  EXPECT_EQ(std::vector<uint8_t>(trns.ChunkBytes().begin(), trns.ChunkBytes().end()), (std::vector<uint8_t>{0, 77}));
}

}  // namespace
}  // namespace mirelo
