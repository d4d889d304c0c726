// Writing the chunks that do not carry pixels, and copying them.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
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
  // Builds a minimal file around the chunk, with the signature in front because SplitChunks takes
  // a whole file. The checks do not stop the test, so an empty result is returned when nothing was
  // written, before chunks[0] is touched.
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
  // Big-endian, 4 + 4 + 1 bytes: 2835 is 0x0B13, and the second value has four different bytes, so
  // a swapped order would show.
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
  // The year takes two bytes, 2024 = 0x07E8, high byte first; the other fields take one each.
  // Second 60 is the leap second PNG allows.
  EXPECT_EQ(Written(chunk).data, (std::vector<uint8_t>{0x07, 0xE8, 2, 29, 23, 59, 60}));
}

TEST(AncillaryChunks, Text) {
  TPNGObject png;
  TChunktEXt chunk(png);
  chunk.Keyword = "Title";
  chunk.Text = "Mt. Fuji";
  // The length is given because the literal holds a zero byte: 5 + 1 + 8 = 14. Without it the
  // string would end after Title.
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
  // The top two bits of the second zlib header byte tell the compression class, 3 being the
  // strongest, so this shows that ZlibLevel reached the compressor.
  EXPECT_EQ(packed[1] >> 6, 3);  // zlib header: the level-9 class
}

TEST(AncillaryChunks, EmptyCompressedTextBecomesASpace) {
  TPNGObject png;
  TChunkzTXt chunk(png);
  chunk.Keyword = "k";
  const FileChunk written = Written(chunk);
  const std::vector<uint8_t> text =
      testing::Inflate(std::vector<uint8_t>(written.data.begin() + 3, written.data.end()));
  EXPECT_EQ(std::string(text.begin(), text.end()), " ");
}

TEST(AncillaryChunks, CompressedTextWithAnImpossibleLevelWritesNothing) {
  TPNGObject png;
  // zlib takes levels up to 9, so compression fails; the empty stream below shows that this is
  // found before a chunk header goes out.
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
  // The read has a side effect: it brings the data back to four bytes, so the size must be checked
  // after it.
  EXPECT_EQ(chunk.GammaValue(), 1u);
  EXPECT_EQ(chunk.ChunkDataSize(), 4u);
}

TEST(AncillaryChunks, TransparencyWritesItsAlphaValues) {
  TPNGObject png;
  TChunktRNS chunk(png);
  chunk.AlphaValues[0] = 255;
  chunk.AlphaValues[1] = 128;
  chunk.AlphaValues[2] = 0;
  // The data size decides how many of the table's values are written, here the first three.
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
  // The type name is set by hand on this plain chunk, so CopyContent must carry it over as well as
  // the bytes.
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

// ---- reading ----

using testing::LoadError;
using testing::PngFile;

// A 1 × 1 8-bit grey image with the given chunks after its header.
std::vector<uint8_t> WithChunks(const std::function<void(PngFile&)>& add, uint8_t color_type = 0) {
  PngFile file;
  file.Header(1, 1, 8, color_type);
  add(file);
  const size_t channels = color_type == 2 ? 3 : color_type == 6 ? 4 : color_type == 4 ? 2 : 1;
  // One filter byte, 0 for no filter, then one zero byte per channel. Types 0 and 3 have one
  // channel, the latter holding a palette index.
  std::vector<uint8_t> row(channels + 1, 0);
  return file.Rows(row).End().bytes;
}

// Finds a chunk of class T or throws, which fails the test instead of dereferencing null. The
// reference points into the image's chunks, so fetch it again after another load.
template <class T>
const T& Only(const TPNGObject& png) {
  const T* chunk = png.ChunkSequence().FindByClass<T>();
  if (chunk == nullptr) throw std::runtime_error("chunk missing");
  return *chunk;
}

TEST(AncillaryChunks, GammaTables) {
  std::array<uint8_t, 256> decode{}, encode{};
  std::array<uint8_t, 256> identity{};
  for (int i = 0; i < 256; ++i) identity[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  // 1 / (0.45455 × 2.2) = 1 / 1.00001: no level moves.
  decode = encode = identity;
  FillGammaTables(45455, decode, encode);
  EXPECT_EQ(decode, identity);
  EXPECT_EQ(encode, identity);

  decode = encode = identity;
  // The exponent is 1 / (1.0 × 2.2) = 0.4545: level 128 becomes 255 × (128 / 255)^0.4545 = 186.4,
  // kept as 186. The ends 0 and 255 do not move, and encode maps 186 back to 128.
  FillGammaTables(100000, decode, encode);
  EXPECT_EQ(decode[0], 0);
  EXPECT_EQ(decode[128], 186);
  EXPECT_EQ(decode[255], 255);
  // Level 1 already decodes to about 20, so the encode levels just above 0 have no source and show
  // the fallback checked next.
  EXPECT_EQ(encode[186], 128);
  // Levels that no entry reaches keep their own value.
  EXPECT_EQ(encode[1], 1);

  // Read from a file; a value of 0 changes nothing.
  TPNGObject png;
  ASSERT_EQ(LoadError(png, WithChunks([](PngFile& f) { f.Chunk("gAMA", {0, 0x01, 0x86, 0xA0}); })), "");
  EXPECT_EQ(png.DecodeLevels[128], 186);
  EXPECT_EQ(png.EncodeLevels[186], 128);
  ASSERT_EQ(LoadError(png, WithChunks([](PngFile& f) { f.Chunk("gAMA", {0, 0, 0, 0}); })), "");
  // The same object held the tables for 100000 a moment ago, so this also shows that loading
  // starts from fresh levels.
  EXPECT_EQ(png.DecodeLevels, identity);
}

// What the levels apply to: colour samples and palette entries read after
// the gAMA chunk, and the grey palette; never alpha, never the grey bytes.
TEST(AncillaryChunks, GammaAppliesToColoursNotToAlpha) {
  const std::vector<uint8_t> gamma{0, 0x01, 0x86, 0xA0};  // 1.0: 128 becomes 186
  PngFile rgba;
  // After the filter byte the pixel has the same 128 in red and in alpha, so only the red one may
  // turn into 186.
  rgba.Header(1, 1, 8, 6).Chunk("gAMA", gamma).Rows(std::vector<uint8_t>{0, 128, 0, 255, 128}).End();
  TPNGObject png;
  ASSERT_EQ(LoadError(png, rgba.bytes), "");
  EXPECT_EQ(png.GetPixel(0, 0), RGB(186, 0, 255));
  EXPECT_EQ(png.HeaderChunk().AlphaPlane()[0], 128);

  PngFile palette;
  palette.Header(1, 1, 8, 3).Chunk("gAMA", gamma).Chunk("PLTE", {128, 64, 0}).Rows(std::vector<uint8_t>{0, 0}).End();
  ASSERT_EQ(LoadError(png, palette.bytes), "");
  EXPECT_EQ(png.GetPixel(0, 0), RGB(186, png.DecodeLevels[64], 0));
  EXPECT_EQ(Only<TChunkPLTE>(png).EntryColour(0), RGB(186, png.DecodeLevels[64], 0));
  EXPECT_THROW(Only<TChunkPLTE>(png).EntryColour(1), EPngError);

  PngFile grey;
  grey.Header(1, 1, 8, 4).Chunk("gAMA", gamma).Rows(std::vector<uint8_t>{0, 128, 128}).End();
  ASSERT_EQ(LoadError(png, grey.bytes), "");
  // The stored row keeps 128; the pixel below comes out as 186 because grey levels pass through
  // the corrected palette.
  EXPECT_EQ(png.HeaderChunk().PictureRow(0)[0], 128);
  EXPECT_EQ(png.GetPixel(0, 0), RGB(186, 186, 186));
}

TEST(AncillaryChunks, ReadingText) {
  const std::string thousand = [] {
    std::string t;
    for (int i = 0; i < 1000; ++i) t.push_back(static_cast<char>('a' + i % 26));
    return t;
  }();
  auto compressed = [](const std::string& keyword, uint8_t method, std::span<const uint8_t> packed) {
    std::vector<uint8_t> data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.push_back(method);
    data.insert(data.end(), packed.begin(), packed.end());
    return data;
  };
  const std::vector<uint8_t> packed = testing::Deflate(std::vector<uint8_t>(thousand.begin(), thousand.end()));
  // 16 MiB of zeros in 16 KB: far more than any text.
  const std::vector<uint8_t> bomb = testing::Deflate(std::vector<uint8_t>(size_t{16} << 20, 0), 1);
  // Ten bytes off the end take the four-byte checksum and part of the compressed data, so
  // inflating cannot finish.
  std::vector<uint8_t> cut_short(packed.begin(), packed.end() - 10);
  struct Case {
    const char* what;
    const char* type;
    std::vector<uint8_t> data;
    std::string keyword, text;
  };
  // Damaged text does not fail the load: the keyword is kept, and Text is empty, not partly
  // filled. Length matters at the low end: two bytes, a and zero, give nothing at all, while
  // three, ab and zero, give the keyword ab.
  const Case cases[] = {
      {"plain", "tEXt", {'T', 'i', 't', 'l', 'e', 0, 'M', 't', '.'}, "Title", "Mt."},
      {"empty text", "tEXt", {'a', 'b', 0}, "ab", ""},
      {"too short to hold anything", "tEXt", {'a', 0}, "", ""},
      {"no zero byte: all keyword", "tEXt", {'a', 'b', 'c', 'd'}, "abcd", ""},
      {"compressed, 1000 bytes", "zTXt", compressed("Comment", 0, packed), "Comment", thousand},
      {"another method", "zTXt", compressed("Comment", 1, packed), "Comment", ""},
      {"not zlib", "zTXt", compressed("k", 0, std::vector<uint8_t>{1, 2, 3, 4}), "k", ""},
      {"cut short", "zTXt", compressed("k", 0, cut_short), "k", ""},
      {"far too much", "zTXt", compressed("k", 0, bomb), "k", ""},
      {"no method byte", "zTXt", {'k', 'e', 'y', 0}, "key", ""},
      {"no zero byte", "zTXt", {'k', 'e', 'y', 'w', 'o', 'r', 'd'}, "keyword", ""},
  };
  for (const Case& c : cases) {
    TPNGObject png;
    ASSERT_EQ(LoadError(png, WithChunks([&](PngFile& f) { f.Chunk(c.type, c.data); })), "") << c.what;
    // The search by TChunktEXt also finds zTXt chunks, whose class therefore counts as a kind of
    // it; the type name tells them apart.
    const TChunktEXt& text = Only<TChunktEXt>(png);
    EXPECT_EQ(text.ChunkTypeName(), c.type) << c.what;
    EXPECT_EQ(text.Keyword, c.keyword) << c.what;
    EXPECT_EQ(text.Text, c.text) << c.what;
  }
}

TEST(AncillaryChunks, ReadingTimeAndPhysicalSize) {
  TPNGObject png;
  ASSERT_EQ(
      LoadError(png, WithChunks([](PngFile& f) {
                  f.Chunk("tIME", {0x07, 0xE8, 2, 29, 23, 59, 60}).Chunk("pHYs", {0, 0, 0x0B, 0x13, 1, 2, 3, 4, 1});
                })),
      "");
  const TChunktIME& time = Only<TChunktIME>(png);
  EXPECT_EQ(time.Year, 2024);
  EXPECT_EQ(time.Month, 2);
  EXPECT_EQ(time.Day, 29);
  EXPECT_EQ(time.Hour, 23);
  EXPECT_EQ(time.Minute, 59);
  EXPECT_EQ(time.Second, 60);
  const TChunkpHYs& phys = Only<TChunkpHYs>(png);
  EXPECT_EQ(phys.PixelsPerUnitX, 2835u);
  EXPECT_EQ(phys.PixelsPerUnitY, 0x01020304u);
  EXPECT_EQ(phys.UnitSpecifier, 1);

  // Other lengths leave the fields 0.
  ASSERT_EQ(
      LoadError(png, WithChunks([](PngFile& f) {
                  f.Chunk("tIME", {0x07, 0xE8, 2, 29, 23, 59}).Chunk("pHYs", {0, 0, 0x0B, 0x13, 1, 2, 3, 4, 1, 0});
                })),
      "");
  // The same image held a filled time before; the zeros show that a load leaves no values of the
  // last one behind.
  EXPECT_EQ(Only<TChunktIME>(png).Year, 0);
  EXPECT_EQ(Only<TChunktIME>(png).Second, 0);
  EXPECT_EQ(Only<TChunkpHYs>(png).PixelsPerUnitX, 0u);
  EXPECT_EQ(Only<TChunkpHYs>(png).UnitSpecifier, 0);
}

TEST(AncillaryChunks, ReadingTransparency) {
  struct Case {
    uint8_t color_type;
    std::vector<uint8_t> data;
    bool single;
    TTransparencyKind kind;
  };
  using K = TTransparencyKind;
  // Grey and RGB images name one key colour. For a palette, one entry with 0 and the others at 255
  // counts as a key; a second 0 or a value between, as in {0, 0} or {0, 128}, calls for blending.
  // Type 6 already has alpha, so its tRNS names no key.
  const Case cases[] = {
      {0, {0, 7}, true, K::ColourKeyed},
      {2, {0, 1, 0, 2, 0, 3}, true, K::ColourKeyed},
      {3, {0}, true, K::ColourKeyed},
      {3, {255, 255, 0, 255}, true, K::ColourKeyed},
      {3, {0, 128}, false, K::AlphaBlended},
      {3, {0, 0}, false, K::AlphaBlended},
      // One entry half transparent and none invisible: only blending shows
      // it, and no colour is lost to a key.
      {3, {128}, false, K::AlphaBlended},
      {3, {255, 255}, false, K::AlphaBlended},  // all opaque: blending changes nothing
      {6, {1, 2}, false, K::AlphaBlended},
  };
  for (const Case& c : cases) {
    TPNGObject png;
    ASSERT_EQ(LoadError(png, WithChunks(
                                 [&](PngFile& f) {
                                   // Twelve bytes make four entries, enough for the longest alpha
                                   // list in the cases, and the palette goes before tRNS, as PNG
                                   // requires.
                                   if (c.color_type == 3) f.Chunk("PLTE", std::vector<uint8_t>(12, 50));
                                   f.Chunk("tRNS", c.data);
                                 },
                                 c.color_type)),
              "");
    const TChunktRNS& trns = Only<TChunktRNS>(png);
    EXPECT_EQ(trns.SingleColour, c.single) << int(c.color_type) << " " << c.data.size();
    EXPECT_EQ(png.TransparencyKind(), c.kind) << int(c.color_type) << " " << c.data.size();
    // Entries past the chunk's data stay at 255, opaque, so a short list covers a longer palette.
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(trns.AlphaValues[i], i < c.data.size() ? c.data[i] : 255);
  }

  TPNGObject png;
  // 256 values, one per possible index of an 8-bit palette, are taken; one more is refused.
  EXPECT_EQ(LoadError(png, WithChunks([](PngFile& f) { f.Chunk("tRNS", std::vector<uint8_t>(256, 1)); }, 3)), "");
  EXPECT_EQ(LoadError(png, WithChunks([](PngFile& f) { f.Chunk("tRNS", std::vector<uint8_t>(257, 1)); }, 3)),
            "EPNGInvalidPalette");
}

// Read, then written back as they were read.
TEST(AncillaryChunks, WrittenBackAsRead) {
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks{
      {"gAMA", {0, 0, 0xB1, 0x8F}},
      {"tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}},
      {"tIME", {0x07, 0xCF, 12, 31, 23, 59, 59}},
      {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}},
      {"tRNS", {0, 9}},
      {"prVt", {1, 2, 3}},
  };
  TPNGObject png;
  ASSERT_EQ(LoadError(png, WithChunks([&](PngFile& f) {
                        for (const auto& [type, data] : chunks) f.Chunk(type, data);
                      })),
            "");
  const std::vector<testing::FileChunk> written = testing::SplitChunks(testing::SaveToBytes(png));
  // The three extra chunks are IHDR, IDAT and IEND. IHDR comes first, so chunk i is found at i +
  // 1, and the size is asserted before the loop indexes by it.
  ASSERT_EQ(written.size(), chunks.size() + 3);
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(written[i + 1].type, chunks[i].first);
    EXPECT_EQ(written[i + 1].data, chunks[i].second) << chunks[i].first;
  }
}

}  // namespace
}  // namespace mirelo
