// Loading: the signature, the chunk loop and its rules, the header checks,
// and files that end too early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stream.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::LoadError;
using testing::PngFile;
using testing::SaveToBytes;

// One grey 8-bit row of `width` pixels, unfiltered.
std::vector<uint8_t> GreyRows(uint32_t width, uint32_t height) {
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);
    for (uint32_t x = 0; x < width; ++x) rows.push_back(static_cast<uint8_t>(x * 7 + y * 31));
  }
  return rows;
}

// A valid 3 × 2 grey image with the chunks `between` after the header.
std::vector<uint8_t> GreyFile(const std::function<void(PngFile&)>& between = nullptr) {
  PngFile file;
  file.Header(3, 2, 8, 0);
  if (between) between(file);
  file.Rows(GreyRows(3, 2)).End();
  return file.bytes;
}

std::vector<std::string> StoredTypes(const TPNGObject& png) {
  std::vector<std::string> types;
  for (size_t i = 0; i < png.ChunkSequence().Count(); ++i) {
    const TChunkType& t = png.ChunkSequence().Item(i)->TypeName;
    types.emplace_back(t.begin(), t.end());
  }
  return types;
}

TEST(PngReader, LoadsAValidFile) {
  TPNGObject png;
  int changes = 0;
  png.OnChange = [&](TObject*) { ++changes; };
  ASSERT_EQ(LoadError(png, GreyFile()), "");
  EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(png.Width(), 3);
  EXPECT_EQ(png.Height(), 2);
  EXPECT_EQ(png.GetPixel(2, 1), RGB(45, 45, 45));  // 2 × 7 + 31
  EXPECT_EQ(changes, 1);
}

TEST(PngReader, SignatureAndFirstChunk) {
  const std::vector<uint8_t> signature(kPngSignature.begin(), kPngSignature.end());
  std::vector<uint8_t> wrong = GreyFile();
  wrong[1] = 'p';
  const std::vector<uint8_t> gamma_first = PngFile().Chunk("gAMA", {0, 0, 0xB1, 0x8F}).Header(3, 2, 8, 0).bytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* error;
  };
  const Case cases[] = {
      {"nothing", {}, "EPNGInvalidFileHeader"},
      {"7 bytes", std::vector<uint8_t>(signature.begin(), signature.begin() + 7), "EPNGInvalidFileHeader"},
      {"a wrong byte", wrong, "EPNGInvalidFileHeader"},
      {"the signature alone", signature, "EPngUnexpectedEnd"},
      {"gAMA before IHDR", gamma_first, "EPNGIHDRNotFirst"},
  };
  for (const Case& c : cases) {
    TPNGObject png;
    EXPECT_EQ(LoadError(png, c.file), c.error) << c.what;
    EXPECT_TRUE(png.Empty()) << c.what;
  }
}

// Chunks the reader passes over are neither stored nor checked.
TEST(PngReader, ChromaticitiesAndLaterImageDataAreSkippedUnchecked) {
  const std::vector<uint8_t> garbage{1, 2, 3, 4, 5};
  PngFile file;
  file.Header(3, 2, 8, 0).ChunkWithCrc("cHRM", garbage, 0xDEADBEEF);
  file.Rows(GreyRows(3, 2));
  file.Chunk("tEXt", {'k', 0, 'v'});
  file.ChunkWithCrc("IDAT", garbage, 0).ChunkWithCrc("cHRM", {}, 1).End();
  TPNGObject png;
  ASSERT_EQ(LoadError(png, file.bytes), "");
  EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "IEND"}));
  EXPECT_EQ(png.GetPixel(1, 0), RGB(7, 7, 7));
}

TEST(PngReader, UnknownChunks) {
  const std::vector<uint8_t> data{9, 8, 7};
  const std::vector<uint8_t> ancillary = GreyFile([&](PngFile& f) { f.Chunk("prVt", data); });
  TPNGObject png;
  ASSERT_EQ(LoadError(png, ancillary), "");
  EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "prVt", "IDAT", "IEND"}));
  // Written back byte for byte.
  const auto chunks = testing::SplitChunks(SaveToBytes(png));
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[1].type, "prVt");
  EXPECT_EQ(chunks[1].data, data);
  EXPECT_TRUE(chunks[1].crc_ok);

  // A critical chunk the reader does not know stops it; the chunk stays.
  TPNGObject critical;
  EXPECT_EQ(LoadError(critical, GreyFile([&](PngFile& f) { f.Chunk("PRVT", data); })), "EPNGUnknownCriticalChunk");
  EXPECT_EQ(StoredTypes(critical), (std::vector<std::string>{"IHDR", "PRVT"}));
  // Chunk types are told apart by case.
  TPNGObject lower;
  EXPECT_EQ(LoadError(lower, GreyFile([&](PngFile& f) { f.Chunk("iEND", {}); })), "");
}

TEST(PngReader, PaletteLength) {
  for (const auto& [length, error] : std::vector<std::pair<size_t, std::string>>{
           {3, ""}, {768, ""}, {0, ""}, {770, "EPNGInvalidPalette"}, {771, "EPNGInvalidPalette"}}) {
    PngFile file;
    file.Header(2, 1, 8, 3).Chunk("PLTE", std::vector<uint8_t>(length, 200)).Rows(std::vector<uint8_t>{0, 0, 0}).End();
    TPNGObject png;
    EXPECT_EQ(LoadError(png, file.bytes), error) << length;
  }
}

TEST(PngReader, HeaderChecks) {
  struct Case {
    uint32_t width, height;
    uint8_t depth, color_type;
    const char* error;
  };
  const Case cases[] = {
      {65535, 1, 1, 0, ""},
      {1, 65535, 1, 0, ""},
      {65536, 1, 1, 0, "EPNGSizeExceeds"},
      {1, 65536, 1, 0, "EPNGSizeExceeds"},
      {0xFFFFFFFF, 1, 8, 2, "EPNGSizeExceeds"},
      {0, 1, 8, 0, "EPngInvalidIHDR"},
      {1, 0, 8, 0, "EPngInvalidIHDR"},
      // Colour type and depth pairs the standard does not allow.
      {1, 1, 4, 2, "EPngInvalidIHDR"},
      {1, 1, 16, 3, "EPngInvalidIHDR"},
      {1, 1, 4, 4, "EPngInvalidIHDR"},
      {1, 1, 1, 6, "EPngInvalidIHDR"},
      {1, 1, 3, 0, "EPngInvalidIHDR"},
      {1, 1, 0, 0, "EPngInvalidIHDR"},
      {1, 1, 8, 1, "EPngInvalidIHDR"},
      {1, 1, 8, 5, "EPngInvalidIHDR"},
      {1, 1, 8, 7, "EPngInvalidIHDR"},
      // A picture beyond the memory the picture layer grants.
      {65535, 65535, 16, 6, "EPNGOutMemory"},
  };
  for (const Case& c : cases) {
    PngFile file;
    file.Header(c.width, c.height, c.depth, c.color_type).Rows(std::vector<uint8_t>{0, 0, 0, 0}).End();
    TPNGObject png;
    const std::string error = LoadError(png, file.bytes);
    // A valid header with too little image data only misses rows.
    EXPECT_EQ(error == "EPNGMissingMultipleIDAT" ? "" : error, c.error)
        << c.width << "x" << c.height << " depth " << int(c.depth) << " type " << int(c.color_type);
  }

  std::vector<uint8_t> header(13, 0);
  header[3] = header[7] = 1;  // 1 × 1
  header[8] = 8;
  auto with = [&](size_t at, uint8_t value, size_t length = 13) {
    std::vector<uint8_t> data = header;
    data[at] = value;
    data.resize(length);
    PngFile file;
    file.Chunk("IHDR", data).Rows(std::vector<uint8_t>{0, 0}).End();
    TPNGObject png;
    return LoadError(png, file.bytes);
  };
  EXPECT_EQ(with(8, 8), "");
  EXPECT_EQ(with(8, 8, 12), "EPngInvalidIHDR");
  EXPECT_EQ(with(8, 8, 14), "");  // more than 13 bytes: the rest is ignored
  EXPECT_EQ(with(10, 1), "EPNGUnknownCompression");
  EXPECT_EQ(with(12, 2), "EPNGUnknownInterlace");
  EXPECT_EQ(with(11, 1), "");  // the filter method is taken as it is
}

TEST(PngReader, InterlaceMethodBecomesTheImagesSetting) {
  PngFile file;
  file.Header(1, 1, 8, 0, 1).Rows(std::vector<uint8_t>{0, 99}).End();
  TPNGObject png;
  ASSERT_EQ(LoadError(png, file.bytes), "");
  EXPECT_EQ(png.InterlaceKind, 1);
  EXPECT_EQ(png.GetPixel(0, 0), RGB(99, 99, 99));
  EXPECT_EQ(testing::SplitChunks(SaveToBytes(png))[0].data[12], 1);
}

TEST(PngReader, EndOfFile) {
  // IEND without image data; data after IEND.
  TPNGObject png;
  EXPECT_EQ(LoadError(png, PngFile().Header(3, 2, 8, 0).End().bytes), "EPNGNoImageData");
  EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "IEND"}));
  std::vector<uint8_t> trailing = GreyFile();
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(LoadError(png, trailing), "");
  EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

// A length beyond the end of the file is refused before the chunk is made;
// the chunks before it stay.
TEST(PngReader, ChunkLongerThanTheFile) {
  std::vector<uint8_t> file = PngFile().Header(3, 2, 8, 0).Chunk("tEXt", {'a', 0, 'b'}).bytes;
  const std::vector<uint8_t> lengths[] = {{0xFF, 0xFF, 0xFF, 0xF0}, {0, 0, 0, 5}};
  for (const std::vector<uint8_t>& length : lengths) {
    std::vector<uint8_t> damaged = file;
    damaged.insert(damaged.end(), length.begin(), length.end());
    damaged.insert(damaged.end(), {'z', 'T', 'X', 't', 'k', 0, 0, 1, 2});  // data and a CRC too short
    TPNGObject png;
    EXPECT_EQ(LoadError(png, damaged), "EPngUnexpectedEnd");
    EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "tEXt"}));
  }
  // A length or type cut short.
  for (size_t cut : {1u, 3u, 5u, 7u}) {
    std::vector<uint8_t> damaged = GreyFile();
    damaged.resize(8 + 25 + cut);  // into the chunk after the header
    TPNGObject png;
    EXPECT_EQ(LoadError(png, damaged), "EPngUnexpectedEnd") << cut;
  }
}

TEST(PngReader, CrcMismatchKeepsTheChunksUpToTheFailingOne) {
  const std::vector<uint8_t> file = GreyFile([](PngFile& f) {
    f.ChunkWithCrc("tEXt", std::vector<uint8_t>{'a', 0, 'b'}, 7);
  });
  TPNGObject png;
  EXPECT_EQ(LoadError(png, file), "EPngInvalidCRC");
  EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "tEXt"}));
  // The picture built from the header is there, not yet decoded.
  EXPECT_EQ(png.Width(), 3);
}

TEST(PngReader, LoadingReplacesTheContent) {
  auto bitmap = testing::RandomBitmap(5, 5, TPixelFormat::pf8bit, 4);
  TPNGObject png;
  png.Assign(bitmap.get());
  png.DecodeLevels[3] = 9;
  ASSERT_EQ(LoadError(png, GreyFile()), "");
  EXPECT_EQ(StoredTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(png.DecodeLevels[3], 3);
}

// Damage the reader passes over so that the window can still show the
// picture: the load succeeds, keeps the pixels it could read, and notes what
// it had to guess (a converter must not pass the picture off as whole). A
// whole file, and a load after a damaged one, note nothing.
TEST(PngReader, WhatALoadHadToGuessIsNoted) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<std::string> warnings;
    int x, y, grey;  // a pixel as read; no check when grey < 0
  };
  const std::vector<uint8_t> rows = GreyRows(3, 2);  // pixel (x, y) is x × 7 + y × 31
  std::vector<uint8_t> filter9 = rows;
  filter9[4] = 9;  // the second row's filter byte
  const Case cases[] = {
      {"a whole file", GreyFile(), {}, 1, 1, 38},
      {"rows missing",
       PngFile().Header(3, 4, 8, 0).Rows(rows).End().bytes,
       {"the image data ends after 2 of 4 rows: the picture is incomplete"},
       1,
       1,
       38},
      {"a row cut short",
       PngFile().Header(3, 2, 8, 0).Rows(std::span<const uint8_t>(rows.data(), 6)).End().bytes,
       {"the image data ends after 1 of 2 rows: the picture is incomplete"},
       0,
       1,
       31},
      {"an empty zlib stream",
       PngFile().Header(3, 2, 8, 0).Rows({}).End().bytes,
       {"the image data ends after 0 of 2 rows: the picture is incomplete"},
       1,
       0,
       0},
      // Adam7 of 3 × 3: pass 1 is pixel (0, 0), pass 2 has no columns, pass
      // 3 no rows, pass 4 is pixel (2, 0).
      {"an interlaced picture that ends after pass 1",
       PngFile().Header(3, 3, 8, 0, 1).Rows(std::vector<uint8_t>{0, 40}).End().bytes,
       {"the image data ends in pass 4 of 7 of the interlaced picture: the picture is incomplete"},
       0,
       0,
       40},
      {"filter type 9",
       PngFile().Header(3, 2, 8, 0).Rows(filter9).End().bytes,
       {"row 1 has filter type 9, which PNG does not define (taken as no filter)"},
       1,
       1,
       38},
      {"a palette picture without a palette",
       PngFile().Header(3, 2, 8, 3).Rows(std::vector<uint8_t>(2 * 4, 0)).End().bytes,
       {"the palette picture has no palette (PLTE chunk): its colours are made up"},
       0,
       0,
       -1},
  };
  TPNGObject reused;
  for (const Case& c : cases) {
    TPNGObject png;
    ASSERT_EQ(LoadError(png, c.file), "") << c.what;
    EXPECT_EQ(png.ReadWarnings(), c.warnings) << c.what;
    if (c.grey >= 0) {
      EXPECT_EQ(png.GetPixel(c.x, c.y), RGB(c.grey, c.grey, c.grey)) << c.what;
    }
    TPNGObject copy;
    copy.Assign(&png);
    EXPECT_EQ(copy.ReadWarnings(), c.warnings) << c.what << ": the same chunks, the same damage";
    ASSERT_EQ(LoadError(reused, c.file), "") << c.what;
    EXPECT_EQ(reused.ReadWarnings(), c.warnings) << c.what << ": each load starts afresh";
  }
}

// Every prefix of a valid file is refused with one of the codec's errors,
// whatever chunk the cut falls into.
TEST(PngReader, EveryPrefixFailsCleanly) {
  const char* files[] = {"basn0g01", "basi3p02", "tbrn2c08", "ctzn0g04", "oi9n0g16", "basn6a16"};
  for (const char* name : files) {
    const std::vector<uint8_t> file = ReadWholeFile(std::string(MIRELO_CORPORA) + "/pngsuite/" + name + ".png");
    for (size_t n = 0; n < file.size(); ++n) {
      TPNGObject png;
      const std::string error = LoadError(png, std::span<const uint8_t>(file.data(), n));
      ASSERT_TRUE(error == "EPNGInvalidFileHeader" || error == "EPngUnexpectedEnd")
          << name << " cut at " << n << ": " << error;
    }
  }
}

}  // namespace
}  // namespace mirelo
