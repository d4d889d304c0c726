// Writing the chunks that do not carry pixels, and copying them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/stream.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::FileChunk;
using testing::SplitChunks;

// The one chunk a WriteTo call produced.
FileChunk Written(TChunk& chunk) {
  TMemoryStream out;
  std::vector<uint8_t> file(kPngSignature.begin(), kPngSignature.end());
  EXPECT_TRUE(chunk.WriteTo(out));
  file.insert(file.end(), out.Data().begin(), out.Data().end());
  const std::vector<FileChunk> chunks = SplitChunks(file);
  EXPECT_EQ(chunks.size(), 1u);
  if (chunks.empty()) return {};
  EXPECT_TRUE(chunks[0].crc_ok);
  return chunks[0];
}

TEST(AncillaryChunks, PhysicalSize) {
  TPNGObject png;
  TChunkpHYs chunk(png);
  chunk.PixelsPerUnitX = 2835;
  chunk.PixelsPerUnitY = 0x01020304;
  chunk.UnitSpecifier = 1;
  const FileChunk written = Written(chunk);
  EXPECT_EQ(written.type, "pHYs");
  EXPECT_EQ(written.data, (std::vector<uint8_t>{0, 0, 0x0B, 0x13, 1, 2, 3, 4, 1}));
}

TEST(AncillaryChunks, Time) {
  TPNGObject png;
  TChunktIME chunk(png);
  chunk.Year = 2024;
  chunk.Month = 2;
  chunk.Day = 29;
  chunk.Hour = 23;
  chunk.Minute = 59;
  chunk.Second = 60;
  EXPECT_EQ(Written(chunk).data, (std::vector<uint8_t>{0x07, 0xE8, 2, 29, 23, 59, 60}));
}

TEST(AncillaryChunks, Text) {
  TPNGObject png;
  TChunktEXt chunk(png);
  chunk.Keyword = "Title";
  chunk.Text = "Mt. Fuji";
  const std::string expected("Title\0Mt. Fuji", 14);
  const FileChunk written = Written(chunk);
  EXPECT_EQ(std::string(written.data.begin(), written.data.end()), expected);
}

TEST(AncillaryChunks, CompressedTextInflatesBack) {
  TPNGObject png;
  png.ZlibLevel = 9;
  TChunkzTXt chunk(png);
  chunk.Keyword = "Comment";
  chunk.Text = std::string(1000, 'x') + "end";
  const FileChunk written = Written(chunk);
  EXPECT_EQ(written.type, "zTXt");
  const std::string head(written.data.begin(), written.data.begin() + 9);
  EXPECT_EQ(head, std::string("Comment\0\0", 9));  // keyword, separator, method 0
  const std::vector<uint8_t> packed(written.data.begin() + 9, written.data.end());
  const std::vector<uint8_t> text = testing::Inflate(packed);
  EXPECT_EQ(std::string(text.begin(), text.end()), chunk.Text);
  EXPECT_EQ(packed[1] >> 6, 3);  // zlib header: the level-9 class
}

TEST(AncillaryChunks, EmptyCompressedTextBecomesASpace) {
  TPNGObject png;
  TChunkzTXt chunk(png);
  chunk.Keyword = "k";
  const FileChunk written = Written(chunk);
  const std::vector<uint8_t> text = testing::Inflate(std::vector<uint8_t>(written.data.begin() + 3, written.data.end()));
  EXPECT_EQ(std::string(text.begin(), text.end()), " ");
}

TEST(AncillaryChunks, CompressedTextWithAnImpossibleLevelWritesNothing) {
  TPNGObject png;
  png.ZlibLevel = 42;
  TChunkzTXt chunk(png);
  chunk.Keyword = "k";
  chunk.Text = "text";
  TMemoryStream out;
  EXPECT_FALSE(chunk.WriteTo(out));
  EXPECT_EQ(out.Size(), 0);
}

TEST(AncillaryChunks, Gamma) {
  TPNGObject png;
  TChunkgAMA chunk(png);
  EXPECT_EQ(chunk.GammaValue(), 1u);
  chunk.SetGammaValue(45455);
  EXPECT_EQ(Written(chunk).data, (std::vector<uint8_t>{0, 0, 0xB1, 0x8F}));

  // Data of another length reads as gamma 1 and is given four bytes.
  chunk.ResizeChunkData(2);
  EXPECT_EQ(chunk.GammaValue(), 1u);
  EXPECT_EQ(chunk.ChunkDataSize(), 4u);
}

TEST(AncillaryChunks, TransparencyWritesItsAlphaValues) {
  TPNGObject png;
  TChunktRNS chunk(png);
  chunk.AlphaValues[0] = 255;
  chunk.AlphaValues[1] = 128;
  chunk.AlphaValues[2] = 0;
  chunk.ResizeChunkData(3);
  EXPECT_EQ(Written(chunk).data, (std::vector<uint8_t>{255, 128, 0}));
}

TEST(AncillaryChunks, CopiesKeepEveryField) {
  TPNGObject png;
  TChunkpHYs phys(png);
  phys.PixelsPerUnitX = 1;
  phys.PixelsPerUnitY = 2;
  phys.UnitSpecifier = 1;
  TChunktIME time(png);
  time.Year = 1999;
  time.Second = 7;
  TChunkzTXt text(png);
  text.Keyword = "a";
  text.Text = "b";
  TChunkgAMA gamma(png);
  gamma.SetGammaValue(100000);
  TChunktRNS trns(png);
  trns.AlphaValues[4] = 9;
  trns.SingleColour = true;
  trns.ResizeChunkData(5);
  TChunk plain(png);
  plain.TypeName = ChunkType("prVt");
  plain.ResizeChunkData(2);
  plain.ChunkData()[1] = 42;

  TPNGObject other;
  for (TChunk* original : std::initializer_list<TChunk*>{&phys, &time, &text, &gamma, &trns, &plain}) {
    auto copy = original->ChunkClass().create(other);
    copy->CopyContent(*original);
    EXPECT_EQ(Written(*copy).data, Written(*original).data) << original->ChunkTypeName();
    EXPECT_EQ(copy->TypeName, original->TypeName);
  }
}

}  // namespace
}  // namespace mirelo
