// The bytes the writer produces: header, image data, IDAT cutting.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "platform/stream.h"
#include "png/idat_encoder.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::ChunkTypes;
using testing::FileChunk;
using testing::Inflate;
using testing::JoinedImageData;
using testing::RandomBitmap;
using testing::SaveToBytes;
using testing::SplitChunks;

// Every call saves the image anew, so a test can change a setting and look at the result again.
std::vector<FileChunk> SavedChunks(TPNGObject& png) { return SplitChunks(SaveToBytes(png)); }

TEST(PngWriter, OnePixelRgbImage) {
  TBitmap bitmap(1, 1, TPixelFormat::pf24bit);
  bitmap.SetPixel(0, 0, RGB(10, 20, 30));
  TPNGObject png;
  png.Assign(&bitmap);
  const std::vector<uint8_t> file = SaveToBytes(png);
  // Stops the test here on a short file, since the comparison below reads eight bytes.
  ASSERT_GE(file.size(), 8u);
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 8, kPngSignature.begin()));
  const std::vector<FileChunk> chunks = SplitChunks(file);
  EXPECT_EQ(ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  for (const FileChunk& c : chunks) EXPECT_TRUE(c.crc_ok) << c.type;
  // IHDR: width 1, height 1, depth 8, colour type 2, compression, filter,
  // interlace.
  EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
  const std::vector<uint8_t> data = JoinedImageData(chunks);
  // zlib header: deflate with a 32 KB window, level class of level 7.
  ASSERT_GE(data.size(), 2u);
  // 120 is 0x78: method 8 with a window of 2^(7+8) bytes. 218 is 0xDA, whose top two bits hold 3,
  // the class zlib gives to levels 7 to 9; together 0x78DA = 30938 = 31 × 998, a multiple of 31 as
  // the header check demands.
  EXPECT_EQ(data[0], 120);
  EXPECT_EQ(data[1], 218);
  // Sub filter; the only pixel has no left neighbour.
  EXPECT_EQ(Inflate(data), (std::vector<uint8_t>{1, 10, 20, 30}));
  EXPECT_TRUE(chunks[2].data.empty());
}

// The whole image data equals zlib's level-7 compression of the rows, each
// Sub-filtered with its filter byte in front: the rows are built here
// independently of the writer's packing and filtering.
TEST(PngWriter, ImageDataIsLevel7DeflateOfSubFilteredRows) {
  // A row takes 37 × 3 = 111 bytes, not a multiple of four, so alignment padding that slipped into
  // the stream would show.
  auto bitmap = RandomBitmap(37, 11, TPixelFormat::pf24bit, 21);
  TPNGObject png;
  png.Assign(bitmap.get());
  std::vector<uint8_t> raw;
  for (int y = 0; y < 11; ++y) {
    raw.push_back(1);
    std::vector<uint8_t> rgb;
    for (int x = 0; x < 37; ++x) {
      const TColor c = bitmap->GetPixel(x, y);
      rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    // The left neighbour's sample lies three bytes back, and the first pixel has none, so 0 is
    // subtracted. The cast wraps modulo 256: 5 after 10 is stored as 251.
    for (size_t i = 0; i < rgb.size(); ++i) raw.push_back(static_cast<uint8_t>(rgb[i] - (i >= 3 ? rgb[i - 3] : 0)));
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> expected(size);
  ASSERT_EQ(compress2(expected.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 7), Z_OK);
  expected.resize(size);
  // Comparing the compressed bytes rather than the inflated ones also pins the compression level
  // and shows that feeding the data in pieces leaves no trace in the stream.
  EXPECT_EQ(JoinedImageData(SavedChunks(png)), expected);
}

TEST(PngWriter, OneBitRowKeepsItsPaddingBits) {
  TBitmap bitmap(9, 1, TPixelFormat::pf1bit);
  bitmap.ScanLine(0)[0] = 0xA5;
  bitmap.ScanLine(0)[1] = 0xB5;  // pixel 8 is 1; the seven bits after it are padding
  TPNGObject png;
  png.Assign(&bitmap);
  png.FilterChoice = {TFilterType::None};
  EXPECT_EQ(Inflate(JoinedImageData(SavedChunks(png))), (std::vector<uint8_t>{0, 0xA5, 0xB5}));
  png.FilterChoice = {TFilterType::Sub};
  // Below eight bits per pixel the Sub filter still works on whole bytes and takes the previous
  // byte as the neighbour, so the second one becomes 0xB5 − 0xA5 = 0x10, padding bits included.
  EXPECT_EQ(Inflate(JoinedImageData(SavedChunks(png))), (std::vector<uint8_t>{1, 0xA5, 0xB5 - 0xA5}));
}

TEST(PngWriter, PaletteChunkWritesTheEntriesInRgbOrder) {
  TBitmap bitmap(2, 2, TPixelFormat::pf1bit);
  // TRGBQuad lists blue, green, red, so {3, 2, 1, 0} is expected in the file as 1, 2, 3.
  bitmap.SetColorTable({TRGBQuad{3, 2, 1, 0}, TRGBQuad{30, 20, 10, 0}});
  TPNGObject png;
  png.Assign(&bitmap);
  const auto chunks = SavedChunks(png);
  ASSERT_EQ(chunks[1].type, "PLTE");
  EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{1, 2, 3, 10, 20, 30}));
  EXPECT_EQ(chunks[0].data[8], 1);  // bit depth
  EXPECT_EQ(chunks[0].data[9], 3);  // colour type: palette
}

TEST(PngWriter, PaletteAndRgbSamplesGoThroughTheEncodingLevels) {
  TBitmap paletted(1, 1, TPixelFormat::pf1bit);
  paletted.SetColorTable({TRGBQuad{3, 2, 1, 0}, TRGBQuad{30, 20, 10, 0}});
  TPNGObject png;
  png.Assign(&paletted);
  // Inverted levels make the mapping visible: 1 becomes 254 and 10 becomes 245. They are set after
  // Assign in both halves, so the test does not depend on what Assign does to them.
  for (size_t i = 0; i < 256; ++i) png.EncodeLevels[i] = static_cast<uint8_t>(255 - i);
  EXPECT_EQ(SavedChunks(png)[1].data, (std::vector<uint8_t>{254, 253, 252, 245, 235, 225}));

  TBitmap rgb(1, 1, TPixelFormat::pf24bit);
  rgb.SetPixel(0, 0, RGB(10, 20, 30));
  png.Assign(&rgb);
  for (size_t i = 0; i < 256; ++i) png.EncodeLevels[i] = static_cast<uint8_t>(255 - i);
  EXPECT_EQ(Inflate(JoinedImageData(SavedChunks(png))), (std::vector<uint8_t>{1, 245, 235, 225}));
  // In a 1×1 image only the first Adam7 pass holds a pixel, so the interlaced data must equal the
  // plain data.
  png.InterlaceKind = 1;
  EXPECT_EQ(Inflate(JoinedImageData(SavedChunks(png))), (std::vector<uint8_t>{1, 245, 235, 225}));
}

TEST(PngWriter, InterlaceByteIsTheObjectsSetting) {
  auto bitmap = RandomBitmap(3, 3, TPixelFormat::pf24bit, 22);
  TPNGObject png;
  png.Assign(bitmap.get());
  png.HeaderChunk().InterlaceMethod = 1;  // the header's own field does not count
  // Byte 12 is the last of IHDR, after two 4-byte sizes, bit depth, colour type, compression and
  // filter.
  EXPECT_EQ(SavedChunks(png)[0].data[12], 0);
  png.InterlaceKind = 1;
  EXPECT_EQ(SavedChunks(png)[0].data[12], 1);
}

TEST(PngWriter, UnknownInterlaceKindIsRefused) {
  auto bitmap = RandomBitmap(3, 3, TPixelFormat::pf24bit, 22);
  TPNGObject png;
  png.Assign(bitmap.get());
  // Storing the value raises nothing; the error is expected from saving.
  png.InterlaceKind = 2;
  EXPECT_THROW(SaveToBytes(png), EPNGUnknownInterlace);
}

TEST(PngWriter, ImpossibleZlibLevelIsRefused) {
  auto bitmap = RandomBitmap(3, 3, TPixelFormat::pf24bit, 22);
  TPNGObject png;
  png.Assign(bitmap.get());
  // zlib accepts levels −1 to 9 and answers 10 with Z_STREAM_ERROR, the −2 in the message. The
  // whole text is compared, including its line break.
  png.ZlibLevel = 10;
  try {
    SaveToBytes(png);
    ADD_FAILURE() << "saved with level 10";
  } catch (const EPngError& e) {
    EXPECT_EQ(e.Message(), "Could not compress the image data.\r\n Description: stream error (-2)");
  }
}

TEST(PngWriter, HeaderWithoutPixelsIsRefused) {
  TPNGObject png;
  // Width 0 with height 4: the chunks are all present, so the refusal must come from the size.
  testing::AddImageChunks(png, 0, 4, 8, 2);
  EXPECT_THROW(SaveToBytes(png), EPngError);
}

TEST(PngWriter, HeaderChangedAfterItsPictureWasBuiltIsRefused) {
  auto bitmap = RandomBitmap(3, 3, TPixelFormat::pf24bit, 22);
  TPNGObject png;
  png.Assign(bitmap.get());
  // The picture's rows were laid out for 3 pixels. Writing 300 per row would read past them, so
  // the mismatch has to be noticed before any row is used.
  png.HeaderChunk().Width = 300;
  EXPECT_THROW(SaveToBytes(png), EPngError);
}

// Grey images with 2-bit samples are held at 4 bits per pixel and written
// as 4-bit images.
TEST(PngWriter, BitDepthTwoIsWrittenAsFour) {
  TPNGObject png;
  TChunkIHDR& header = testing::AddImageChunks(png, 3, 1, 2, 0);
  EXPECT_EQ(header.PictureInfo.bmiHeader.biBitCount, 4);
  // Three 4-bit samples, 1, 15 and 5, fill one and a half bytes; the last half byte is padding.
  header.PictureBits()[0] = 0x1F;
  header.PictureBits()[1] = 0x50;
  png.FilterChoice = {TFilterType::None};
  const auto chunks = SavedChunks(png);
  EXPECT_EQ(chunks[0].data[8], 4);
  // Saving also updates the object's own header, not just the bytes written.
  EXPECT_EQ(png.HeaderChunk().BitDepth, 4);
  EXPECT_EQ(Inflate(JoinedImageData(chunks)), (std::vector<uint8_t>{0, 0x1F, 0x50}));
}

// Cutting the compressed stream: every chunk but the last carries exactly
// the limit, for any way of feeding.
std::vector<size_t> IdatSizes(const std::vector<uint8_t>& data, size_t limit, size_t piece) {
  // Returns the data sizes of the IDAT chunks made when `data` is fed in steps of `piece` bytes.
  // `piece` must not be 0, or the loop would never advance.
  TMemoryStream out;
  // SplitChunks accepts only input that begins with the signature.
  out.WriteBuffer(kPngSignature);
  {
    TIdatStreamWriter writer(out, 7, limit);
    for (size_t pos = 0; pos < data.size(); pos += piece)
      writer.Feed(std::span<const uint8_t>(data).subspan(pos, std::min(piece, data.size() - pos)));
    // Finish must come before the stream is read, as the end of the compressed data is only
    // complete then.
    writer.Finish();
  }
  std::vector<size_t> sizes;
  for (const FileChunk& c : SplitChunks(out.Data())) {
    EXPECT_EQ(c.type, "IDAT");
    EXPECT_TRUE(c.crc_ok);
    sizes.push_back(c.data.size());
  }
  return sizes;
}

size_t Level7Size(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 7);
  return size;
}

// Random bytes do not compress, so the level-7 stream grows with the input
// by one byte per byte, plus a few bytes per stored block: the input whose
// stream has exactly `wanted` bytes is found in a few steps.
std::vector<uint8_t> InputCompressingTo(size_t wanted, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data(wanted);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  auto size_of = [&](size_t n) {
    return Level7Size(std::vector<uint8_t>(data.begin(), data.begin() + static_cast<ptrdiff_t>(n)));
  };
  // `wanted` must be at least 100, or the unsigned subtraction wraps. If the overhead is 40 bytes,
  // this start gives a stream of wanted − 60, and adding 60 to n hits the goal. As the stream is
  // longer than its random input, n stays below the size of `data`.
  size_t n = wanted - 100;
  size_t size = size_of(n);
  while (size < wanted) {
    n += wanted - size;
    size = size_of(n);
  }
  while (size > wanted) size = size_of(--n);
  // Stepping down can skip the wanted size where a block boundary changes the overhead, so callers
  // assert the size they got.
  data.resize(n);
  return data;
}

TEST(IdatStream, CutsIntoChunksOfTheLimit) {
  const size_t wanted = 2 * 65535 + 10;
  const std::vector<uint8_t> input = InputCompressingTo(wanted, 5);
  ASSERT_EQ(Level7Size(input), wanted) << "no input length compresses to the wanted size";
  // 131080 bytes make two full chunks and a rest of 10. The same cut is expected whether the input
  // comes at once or in steps of 1000; with a limit of 70000 the rest is 61080.
  EXPECT_EQ(IdatSizes(input, 65535, input.size()), (std::vector<size_t>{65535, 65535, 10}));
  EXPECT_EQ(IdatSizes(input, 65535, 1000), (std::vector<size_t>{65535, 65535, 10}));
  EXPECT_EQ(IdatSizes(input, 70000, 4096), (std::vector<size_t>{70000, wanted - 70000}));
}

TEST(IdatStream, StreamOfExactlyTheLimitIsOneChunk) {
  const std::vector<uint8_t> input = InputCompressingTo(65535, 6);
  ASSERT_EQ(Level7Size(input), 65535u);
  // A stream that just fills the limit must not be followed by an empty chunk.
  EXPECT_EQ(IdatSizes(input, 65535, 777), (std::vector<size_t>{65535}));
}

TEST(PngWriter, LargeImageIsCutIntoFullChunks) {
  // The rows hold 300 × (900 + 1) = 270300 random bytes that hardly compress, more than four
  // chunks of 65535 (262140), so several cuts are certain.
  auto bitmap = RandomBitmap(300, 300, TPixelFormat::pf24bit, 23);
  TPNGObject png;
  png.Assign(bitmap.get());
  const auto chunks = SavedChunks(png);
  std::vector<size_t> sizes;
  for (const FileChunk& c : chunks)
    if (c.type == "IDAT") sizes.push_back(c.data.size());
  ASSERT_GE(sizes.size(), 4u);
  for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 65535u);
  EXPECT_GT(sizes.back(), 0u);
  EXPECT_LE(sizes.back(), 65535u);
}

}  // namespace
}  // namespace mirelo
