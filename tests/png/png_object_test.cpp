// TPNGObject: settings, the empty object, assignment and copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

#include "platform/canvas.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::RandomBitmap;
using testing::SaveToBytes;
using testing::SplitChunks;

// What a picture is written with when nobody chose: rows filtered with Sub,
// zlib at level 7, no interlacing, the samples as they are (no gamma table).
TEST(PngObject, ANewObjectWritesWithTheDefaultSettings) {
  // Small enough to work out by hand: at 24 bits a row of 5 pixels has 15 sample bytes, so the
  // expected sizes and offsets below are plain numbers.
  auto bitmap = RandomBitmap(5, 3, TPixelFormat::pf24bit, 3);
  TPNGObject png;
  png.Assign(bitmap.get());
  const auto chunks = SplitChunks(SaveToBytes(png));
  ASSERT_EQ(testing::ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // IHDR data is two 4-byte sizes followed by depth, colour type, compression, filter and
  // interlace, which puts the interlace method at index 12.
  EXPECT_EQ(chunks[0].data[12], 0) << "interlace method";
  const std::vector<uint8_t> compressed = testing::JoinedImageData(chunks);
  const std::vector<uint8_t> rows = testing::Inflate(compressed);
  // In the inflated data a filter byte precedes the samples of a row: 1 + 15 = 16 bytes, and 48
  // for three rows. The size has to hold before rows[y * 16] may be read.
  ASSERT_EQ(rows.size(), 3u * (1 + 5 * 3));
  for (size_t y = 0; y < 3; ++y) EXPECT_EQ(rows[y * 16], 1) << "filter of row " << y;
  // A zlib header records the level only in coarse classes, so 7 can't be read from the file.
  // Compressing the same rows again at 7 and comparing the bytes shows it instead.
  EXPECT_EQ(testing::Deflate(rows, 7), compressed);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(png.GetPixel(x, y), bitmap->Canvas().Pixel(x, y)) << x << "," << y;
}

TEST(PngObject, IdatChunkLimitNeverGoesBelow65535) {
  TPNGObject png;
  // The pairs sit on both sides of the floor: 65534 is raised to 65535, while 65535 and 65536 are
  // stored as given. A negative limit is raised too rather than refused.
  const std::pair<int32_t, int32_t> cases[] = {{1000, 65535},  {-5, 65535},    {65534, 65535},
                                               {65535, 65535}, {65536, 65536}, {1 << 20, 1 << 20}};
  for (const auto& [given, stored] : cases) {
    png.SetIdatChunkLimit(given);
    EXPECT_EQ(png.IdatChunkLimit(), stored) << given;
  }
}

// Without a header the size getters answer 0, but asking for the header chunk throws. HasHeader()
// is the way to find out without an exception.
TEST(PngObject, EmptyObjectSavesTheSignatureAlone) {
  TPNGObject png;
  EXPECT_TRUE(png.Empty());
  EXPECT_EQ(png.Width(), 0);
  EXPECT_EQ(png.Height(), 0);
  EXPECT_FALSE(png.HasHeader());
  EXPECT_THROW(png.HeaderChunk(), EPNGHeaderNotPresent);
  // These are the eight PNG signature bytes. No IEND follows, because the writer adds no chunk
  // that the sequence doesn't hold.
  EXPECT_EQ(SaveToBytes(png), (std::vector<uint8_t>{137, 80, 78, 71, 13, 10, 26, 10}));
}

// The header counts only at index 0. Here an IHDR does exist, at index 1, and is still reported as
// missing.
TEST(PngObject, HeaderMustBeTheFirstChunk) {
  TPNGObject png;
  png.ChunkSequence().Add(std::make_unique<TChunkIEND>(png));
  png.ChunkSequence().Add(std::make_unique<TChunkIHDR>(png));
  EXPECT_THROW(png.HeaderChunk(), EPNGHeaderNotPresent);
  // A chunk finds the header through the image it was made for, so the lookup from the IEND chunk
  // fails in the same way as the one from the image.
  EXPECT_THROW(png.ChunkSequence().Item(0)->HeaderChunk(), EPNGHeaderNotPresent);
  EXPECT_EQ(png.Width(), 0);
}

// The level tables start as identity, entry n holding n. They belong to the image and not to a
// chunk, so clearing has to reset them separately; otherwise the next picture would inherit
// changed levels.
TEST(PngObject, ClearChunksEmptiesAndResetsTheLevels) {
  auto bitmap = RandomBitmap(4, 3, TPixelFormat::pf24bit, 1);
  TPNGObject png;
  png.Assign(bitmap.get());
  png.EncodeLevels[10] = 99;
  png.DecodeLevels[20] = 98;
  png.ClearChunks();
  EXPECT_TRUE(png.Empty());
  EXPECT_EQ(png.EncodeLevels[10], 10);
  EXPECT_EQ(png.DecodeLevels[20], 20);
}

TEST(PngObject, AssignNothingEmpties) {
  auto bitmap = RandomBitmap(4, 3, TPixelFormat::pf24bit, 1);
  TPNGObject png;
  png.Assign(bitmap.get());
  png.Assign(nullptr);
  EXPECT_TRUE(png.Empty());
}

// TPicture is an assignable object but not a graphic the image can convert from, and that ends in
// EConvertError rather than in an emptied image.
TEST(PngObject, AssignFromAnUnrelatedObjectIsRefused) {
  TPNGObject png;
  TPicture picture;
  EXPECT_THROW(png.Assign(&picture), EConvertError);
}

// A copy writes the same file as its source, also after the source is gone,
// and keeps the source's settings.
TEST(PngObject, CopyWritesTheSameFile) {
  // An 8-bit bitmap brings a palette along, so the copy has more to carry over than header and
  // pixels.
  auto bitmap = RandomBitmap(13, 7, TPixelFormat::pf8bit, 2);
  bitmap->SetTransparent(true);
  auto source = std::make_unique<TPNGObject>();
  source->Assign(bitmap.get());
  source->FilterChoice = TFilterSet::All();
  source->InterlaceKind = 1;
  // 70000 lies above the floor of 65535, so it is stored unchanged and a copy that fell back to
  // the minimum would show up.
  source->SetIdatChunkLimit(70000);
  source->ZlibLevel = 9;
  auto text = std::make_unique<TChunktEXt>(*source);
  text->Keyword = "Title";
  text->Text = "copied";
  // The sequence takes ownership, so `text` is null from here on and the chunk is freed together
  // with `source`.
  source->ChunkSequence().Add(std::move(text));
  const std::vector<uint8_t> original = SaveToBytes(*source);

  TPNGObject copy;
  copy.Assign(source.get());
  EXPECT_EQ(copy.FilterChoice, TFilterSet::All());
  EXPECT_EQ(copy.InterlaceKind, 1);
  EXPECT_EQ(copy.IdatChunkLimit(), 70000);
  EXPECT_EQ(copy.ZlibLevel, 9);
  // Destroying the source before saving exposes a copy whose chunks still refer to the source's
  // header, pixels or settings.
  source.reset();
  EXPECT_EQ(SaveToBytes(copy), original);

  TPNGObject second;
  // The same copy started from the other side: the source is asked to assign itself to the target.
  // Both routes must give identical bytes.
  TPersistentAccess::AssignTo(copy, &second);
  EXPECT_EQ(SaveToBytes(second), original);
}

TEST(PngObject, CopyOwnsItsPixels) {
  auto bitmap = RandomBitmap(5, 4, TPixelFormat::pf24bit, 3);
  TPNGObject source;
  source.Assign(bitmap.get());
  TPNGObject copy;
  copy.Assign(&source);
  const std::vector<uint8_t> before = SaveToBytes(source);
  copy.PictureCanvas()->SetPixel(0, 0, RGB(1, 2, 3));
  // The canvas write above could by chance hit a pixel that already has that colour. Flipping all
  // bits of a buffer byte can't leave it as it was, so the copy's file is bound to differ.
  copy.HeaderChunk().PictureBits()[5] ^= 0xFF;
  EXPECT_EQ(SaveToBytes(source), before);
  EXPECT_NE(SaveToBytes(copy), before);
}

TEST(PngObject, AssignToItselfKeepsTheContent) {
  auto bitmap = RandomBitmap(5, 4, TPixelFormat::pf24bit, 3);
  TPNGObject png;
  png.Assign(bitmap.get());
  const std::vector<uint8_t> before = SaveToBytes(png);
  // An Assign that cleared the target before reading the source would lose everything here, since
  // both are the same object.
  png.Assign(&png);
  EXPECT_EQ(SaveToBytes(png), before);
}

TEST(PngObject, CopyContentRefusesAnotherClass) {
  TPNGObject png;
  TChunkIEND iend(png);
  TChunkIHDR header(png);
  TChunkPLTE palette(png);
  TChunkgAMA gamma(png);
  // The targets are tried through the base class, as CopyContent is called on a TChunk.
  // ADD_FAILURE lets the loop go on, so one run names each class that wrongly accepted the IEND
  // chunk.
  for (TChunk* target : std::initializer_list<TChunk*>{&header, &palette, &gamma}) {
    try {
      target->CopyContent(iend);
      ADD_FAILURE() << "no error for " << target->ChunkTypeName();
    } catch (const EPngError& e) {
      EXPECT_EQ(e.Message(), "The chunks must be compatible to be assigned.");
    }
  }
}

TEST(PngObject, PaletteGetAndSet) {
  auto bitmap = RandomBitmap(6, 2, TPixelFormat::pf4bit, 4);
  TPNGObject png;
  png.Assign(bitmap.get());
  PaletteHandle palette = png.Palette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->Count(), 16u);
  EXPECT_EQ(palette->entries[3].ToColor(), bitmap->ColorTable()[3].ToColor());

  // Changing the returned palette changes nothing in the image.
  palette->entries[3] = TRGBQuad::FromRGB(1, 2, 3);
  EXPECT_EQ(png.Palette()->entries[3].ToColor(), bitmap->ColorTable()[3].ToColor());

  // Setting a palette also sets the colour table, which the canvas reads.
  TColorTable grey(16);
  // 17 spreads 16 steps over the full byte range: entry 0 is black, entry 15 is 15 × 17 = 255.
  for (size_t i = 0; i < grey.size(); ++i)
    grey[i] = TRGBQuad::FromRGB(uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17));
  png.SetPalette(CreatePalette(grey));
  // In a 4-bit row the high half of a byte is the left pixel. A first byte of 0x5A means index 5,
  // which the new table turns into grey 85.
  const unsigned index = bitmap->ScanLine(0)[0] >> 4;
  EXPECT_EQ(png.PictureCanvas()->Pixel(0, 0), RGB(uint8_t(index * 17), uint8_t(index * 17), uint8_t(index * 17)));
  EXPECT_EQ(png.HeaderChunk().PictureColors().size(), 16u);
}

// The picture's colours are its one palette: the palette handle, the PLTE
// chunk written and the pixels drawn all come from them.
TEST(PngObject, ThePicturesColoursAreItsOnlyPalette) {
  // A PLTE chunk of 20 entries for a 4-bit picture: the pixels can reach 16.
  std::vector<uint8_t> entries(20 * 3);
  // The bytes count from 1 to 60, so entry i is (3i + 1, 3i + 2, 3i + 3) and entry 3 is (10, 11,
  // 12). A colour read from the wrong entry can't pass unnoticed.
  std::iota(entries.begin(), entries.end(), uint8_t{1});
  testing::PngFile file;
  // The row is filter byte 0 and then 0x30, whose high half selects palette entry 3 for the single
  // pixel.
  file.Header(1, 1, 4, 3).Chunk("PLTE", entries).Rows(std::vector<uint8_t>{0, 0x30}).End();
  TPNGObject png;
  ASSERT_EQ(testing::LoadError(png, file.bytes), "");
  ASSERT_EQ(png.HeaderChunk().PictureColors().size(), 16u);
  EXPECT_EQ(png.Palette()->Count(), 16u);
  EXPECT_EQ(png.GetPixel(0, 0), RGB(10, 11, 12));

  // Installing a palette without its colours changes nothing.
  png.ReplacePalette(CreatePalette(TColorTable(16, TRGBQuad::FromRGB(9, 9, 9))), false);
  EXPECT_EQ(png.Palette()->entries[3], TRGBQuad::FromRGB(10, 11, 12));
  EXPECT_EQ(png.GetPixel(0, 0), RGB(10, 11, 12));

  // Written again, the PLTE chunk keeps its 20 entries; those beyond what the
  // pixels can index are black.
  const auto chunks = SplitChunks(SaveToBytes(png));
  const auto plte = std::find_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.type == "PLTE"; });
  ASSERT_NE(plte, chunks.end());
  ASSERT_EQ(plte->data.size(), 60u);
  // 16 reachable entries × 3 bytes = 48 bytes must match the file that was read; the remaining 12
  // are the four entries no 4-bit index reaches.
  EXPECT_TRUE(std::equal(entries.begin(), entries.begin() + 48, plte->data.begin()));
  EXPECT_TRUE(std::all_of(plte->data.begin() + 48, plte->data.end(), [](uint8_t b) { return b == 0; }));
}

TEST(PngObject, PaletteOfAnRgbImageIsNone) {
  auto bitmap = RandomBitmap(6, 2, TPixelFormat::pf24bit, 4);
  TPNGObject png;
  png.Assign(bitmap.get());
  EXPECT_EQ(png.Palette(), nullptr);
  png.SetPalette(CreatePalette({TRGBQuad::FromRGB(1, 2, 3)}));  // ignored: not paletted
  EXPECT_EQ(png.Palette(), nullptr);
}

// The bitmap is marked transparent, yet the clipboard route must not turn that into a tRNS chunk,
// so the chunk list has just the three basic types.
TEST(PngObject, LoadsABitmapFromTheClipboardWithoutTransparency) {
  auto bitmap = RandomBitmap(6, 2, TPixelFormat::pf24bit, 5);
  bitmap->SetTransparent(true);
  TClipboardData data;
  data.bitmap = std::shared_ptr<TBitmap>(std::move(bitmap));
  TPNGObject png;
  png.LoadFromClipboardFormat(CF_BITMAP, data, nullptr);
  EXPECT_EQ(testing::ChunkTypes(SplitChunks(SaveToBytes(png))), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(PngObject, RegistersForPngFiles) {
  RegisterPngFormat();
  // The lookup ignores case, as "Png" finds the format that is also asked for as "png". The table
  // is shared by the process, which is why the test withdraws its entry again.
  const TFileFormat* format = PictureFileFormats().Find("Png");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->description, "Portable Network Graphics");
  EXPECT_STREQ(format->factory()->ClassName(), "TPNGObject");
  UnregisterPngFormat();
  EXPECT_EQ(PictureFileFormats().Find("png"), nullptr);
}

TEST(PngObject, SavesToAFile) {
  auto bitmap = RandomBitmap(3, 3, TPixelFormat::pf24bit, 6);
  TPNGObject png;
  png.Assign(bitmap.get());
  const std::string path = ::testing::TempDir() + "png_object_save.png";
  png.SaveToFile(path);
  EXPECT_EQ(ReadWholeFile(path), SaveToBytes(png));
  std::remove(path.c_str());
}

// A stream that cannot take the bytes stops the save with an error instead
// of leaving a cut file behind unnoticed.
TEST(PngObject, AFailingStreamStopsTheSave) {
  auto bitmap = RandomBitmap(3, 3, TPixelFormat::pf24bit, 6);
  TPNGObject png;
  png.Assign(bitmap.get());
  const std::vector<uint8_t> nothing;
  // A stream over an empty constant buffer has no room for the first byte, so the save fails right
  // at its start.
  TSpanStream read_only(nothing);
  EXPECT_THROW(png.SaveToStream(read_only), EWriteError);
}

// The converter saves several files at once, one image object per thread.
TEST(PngObject, SavesIndependentlyOnSeveralThreads) {
  const TPixelFormat formats[] = {TPixelFormat::pf8bit, TPixelFormat::pf24bit, TPixelFormat::pfDevice,
                                  TPixelFormat::pf1bit};
  std::vector<std::unique_ptr<TBitmap>> bitmaps;
  std::vector<std::vector<uint8_t>> expected;
  // The expected files are made one after another on this thread, before any other thread runs,
  // and serve as the reference for the parallel saves.
  for (size_t i = 0; i < std::size(formats); ++i) {
    bitmaps.push_back(RandomBitmap(120, 90, formats[i], static_cast<uint32_t>(40 + i)));
    TPNGObject png;
    png.Assign(bitmaps.back().get());
    expected.push_back(SaveToBytes(png));
  }
  // Sized before the threads start: each thread then assigns to its own element, the vector never
  // reallocates, and no lock is needed.
  std::vector<std::vector<uint8_t>> results(bitmaps.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < bitmaps.size(); ++i)
    threads.emplace_back([&, i] {
      // Repeating the save makes it likelier that the threads overlap. Shared state in the writer
      // would then show as differing bytes.
      for (int round = 0; round < 3; ++round) {
        TPNGObject png;
        png.Assign(bitmaps[i].get());
        results[i] = SaveToBytes(png);
      }
    });
  // The threads hold references to `bitmaps` and `results`, so they must have ended before the
  // results are compared and the locals go away.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(results, expected);
}

}  // namespace
}  // namespace mirelo
