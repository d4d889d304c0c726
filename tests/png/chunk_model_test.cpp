// The chunk base class, the chunk list, the class registry and the messages
// of the codec's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/stream.h"
#include "png/chunk_registry.h"
#include "png/crc.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

// The chunk as it stands in a file: length, type, data and CRC, in that order.
std::vector<uint8_t> Framed(const TChunk& chunk) {
  TMemoryStream out;
  chunk.WriteFramed(out);
  return out.Data();
}

// 4 bytes of length, 4 of type and 4 of CRC, with no data between. The CRC covers the type, so it
// is not zero even for an empty chunk. WriteTo must give the same bytes as WriteFramed.
TEST(Chunk, EmptyChunkIsTwelveBytesWithTheCrcOfItsType) {
  TPNGObject png;
  TChunkIEND iend(png);
  const std::vector<uint8_t> expected{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(Framed(iend), expected);
  TMemoryStream out;
  EXPECT_TRUE(iend.WriteTo(out));
  EXPECT_EQ(out.Data(), expected);
}

TEST(Chunk, FramesLengthTypeDataAndCrc) {
  TPNGObject png;
  TChunk chunk(png);
  // A plain TChunk has no type of its own, so it has to be given one before it is written.
  chunk.TypeName = ChunkType("abCd");
  chunk.ResizeChunkData(3);
  chunk.ChunkData()[0] = 1;
  chunk.ChunkData()[1] = 2;
  chunk.ChunkData()[2] = 3;
  const std::vector<uint8_t> framed = Framed(chunk);
  // 4 + 4 + 3 + 4 bytes: the type starts at offset 4, the data at 8 and the CRC at 11. The CRC is
  // taken over type and data, not over the length.
  ASSERT_EQ(framed.size(), 15u);
  EXPECT_EQ(LoadU32be(framed.data()), 3u);
  EXPECT_EQ(std::string(framed.begin() + 4, framed.begin() + 8), "abCd");
  EXPECT_EQ(LoadU32be(framed.data() + 11), ChunkCrc(chunk.TypeName, chunk.ChunkBytes()));
}

// The type is what follows "TChunk" in the class name, letter case included, so renaming a chunk
// class would change the type it writes. TChunk itself has nothing after that prefix and gets an
// empty name and four zero bytes.
TEST(Chunk, TypeNameComesFromTheClassName) {
  TPNGObject png;
  struct Case {
    std::unique_ptr<TChunk> chunk;
    const char* type;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TChunkIHDR>(png), "IHDR"});
  cases.push_back({std::make_unique<TChunkIEND>(png), "IEND"});
  cases.push_back({std::make_unique<TChunkIDAT>(png), "IDAT"});
  cases.push_back({std::make_unique<TChunkPLTE>(png), "PLTE"});
  cases.push_back({std::make_unique<TChunktRNS>(png), "tRNS"});
  cases.push_back({std::make_unique<TChunkgAMA>(png), "gAMA"});
  cases.push_back({std::make_unique<TChunkpHYs>(png), "pHYs"});
  cases.push_back({std::make_unique<TChunktIME>(png), "tIME"});
  cases.push_back({std::make_unique<TChunktEXt>(png), "tEXt"});
  cases.push_back({std::make_unique<TChunkzTXt>(png), "zTXt"});
  for (const Case& c : cases) {
    EXPECT_EQ(c.chunk->ChunkTypeName(), c.type);
    EXPECT_EQ(c.chunk->TypeName, ChunkType(c.type)) << c.type;
    // Compares addresses: the chunk refers to the image it was made for, not to a copy.
    EXPECT_EQ(&c.chunk->OwnerImage(), &png);
  }
  TChunk plain(png);
  EXPECT_EQ(plain.ChunkTypeName(), "");
  EXPECT_EQ(plain.TypeName, (TChunkType{0, 0, 0, 0}));
  EXPECT_EQ(plain.ChunkDataSize(), 0u);
}

// Shrinking from 4 to 2 bytes drops 12 and 13, and growing to 5 must still keep 10 and 11. Nothing
// is expected of the three bytes added at the end.
TEST(Chunk, ResizeKeepsTheContentUpToTheSmallerSize) {
  TPNGObject png;
  TChunk chunk(png);
  chunk.ResizeChunkData(4);
  for (uint8_t i = 0; i < 4; ++i) chunk.ChunkData()[i] = static_cast<uint8_t>(10 + i);
  chunk.ResizeChunkData(2);
  chunk.ResizeChunkData(5);
  EXPECT_EQ(chunk.ChunkDataSize(), 5u);
  EXPECT_EQ(chunk.ChunkData()[0], 10);
  EXPECT_EQ(chunk.ChunkData()[1], 11);
}

// Data and CRC of a chunk whose length and type were read already.
std::vector<uint8_t> Body(const TChunkType& type, const std::vector<uint8_t>& data, bool good_crc = true) {
  std::vector<uint8_t> body = data;
  body.resize(data.size() + 4);
  // Flipping the lowest bit of the right CRC is enough to make it wrong, while the data stays
  // intact.
  StoreU32be(body.data() + data.size(), ChunkCrc(type, data) ^ (good_crc ? 0u : 1u));
  return body;
}

TEST(ChunkRead, TakesTheDataWhenTheCrcMatches) {
  TPNGObject png;
  TChunk chunk(png);
  const TChunkType type = ChunkType("prVt");
  const std::vector<uint8_t> bytes = Body(type, {5, 6, 7});
  TSpanStream in(bytes);
  EXPECT_TRUE(chunk.ReadChunkData(in, type, 3));
  EXPECT_EQ(std::vector<uint8_t>(chunk.ChunkBytes().begin(), chunk.ChunkBytes().end()),
            (std::vector<uint8_t>{5, 6, 7}));
  // 3 bytes of data and 4 of CRC: the stream is left at the start of the next chunk.
  EXPECT_EQ(in.Position(), 7);
}

TEST(ChunkRead, RefusesDamage) {
  TPNGObject png;
  const TChunkType type = ChunkType("prVt");
  {
    SCOPED_TRACE("wrong CRC");
    TChunk chunk(png);
    const std::vector<uint8_t> bytes = Body(type, {5, 6, 7}, false);
    TSpanStream in(bytes);
    EXPECT_THROW(chunk.ReadChunkData(in, type, 3), EPngInvalidCRC);
  }
  {
    SCOPED_TRACE("CRC cut short");
    TChunk chunk(png);
    std::vector<uint8_t> bytes = Body(type, {5, 6, 7});
    // Leaves the 3 data bytes and 2 of the 4 CRC bytes. The data is complete, so this counts as a
    // CRC error and not as an unexpected end.
    bytes.resize(5);
    TSpanStream in(bytes);
    EXPECT_THROW(chunk.ReadChunkData(in, type, 3), EPngInvalidCRC);
  }
  {
    SCOPED_TRACE("a length the stream cannot hold is refused before allocating");
    TChunk chunk(png);
    const std::vector<uint8_t> bytes = Body(type, {5, 6, 7});
    TSpanStream in(bytes);
    EXPECT_THROW(chunk.ReadChunkData(in, type, 0xFFFFFFF0u), EPngUnexpectedEnd);
    // The size is still 0, so the huge length was never applied to the chunk's buffer.
    EXPECT_EQ(chunk.ChunkDataSize(), 0u);
  }
}

TEST(ChunkRegistry, HoldsTheClassesInOrder) {
  std::vector<std::string> types;
  for (const TChunkClass* c : ChunkClassRegistry()) types.emplace_back(c->ChunkTypeName());
  // Makes sure that the resize below only cuts the list and never pads it with empty names. Just
  // the first ten are compared because the registry is shared by the whole process and a test
  // below appends to it.
  ASSERT_GE(types.size(), 10u);
  types.resize(10);
  EXPECT_EQ(types,
            (std::vector<std::string>{"IEND", "IHDR", "IDAT", "PLTE", "gAMA", "tRNS", "pHYs", "tIME", "tEXt", "zTXt"}));
}

// Letter case counts: "ihdr" and "IhDR" are not IHDR. A type with no registered class yields a
// plain TChunk that still carries the type it was asked for, so the name is not lost.
TEST(ChunkRegistry, CreatesByExactType) {
  TPNGObject png;
  struct Case {
    const char* type;
    const TChunkClass* expected;
  };
  const Case cases[] = {
      {"IHDR", &TChunkIHDR::Class()}, {"zTXt", &TChunkzTXt::Class()}, {"tEXt", &TChunktEXt::Class()},
      {"ihdr", &TChunk::Class()},     {"IhDR", &TChunk::Class()},     {"cHRM", &TChunk::Class()},
      {"prVt", &TChunk::Class()},
  };
  for (const Case& c : cases) {
    const auto chunk = CreateChunkForType(png, ChunkType(c.type));
    EXPECT_EQ(&chunk->ChunkClass(), c.expected) << c.type;
    EXPECT_EQ(chunk->TypeName, ChunkType(c.type));
  }
}

// A class added by a user of the codec, after the standard ones.
class TChunkprVt : public TChunk {
 public:
  static const TChunkClass& Class() {
    // One descriptor per class, made on first use: the class name, the parent's descriptor and the
    // function that creates an instance. Classes are told apart by the descriptor's address, so it
    // must be a single static object.
    static const TChunkClass info{"TChunkprVt", &TChunk::Class(), &MakeChunk<TChunkprVt>};
    return info;
  }
  explicit TChunkprVt(TPNGObject& owner) : TChunk(owner, Class()) {}
  // Without this override a TChunkprVt reached through a TChunk pointer would report its base's
  // descriptor.
  const TChunkClass& ChunkClass() const override { return Class(); }
};

TEST(ChunkRegistry, RegisteredClassesAreFound) {
  TPNGObject png;
  // The registry outlives a single test, so the size is compared with what it was just before and
  // not with a fixed number.
  const size_t before = ChunkClassRegistry().size();
  RegisterChunkClass(TChunkprVt::Class());
  EXPECT_EQ(ChunkClassRegistry().size(), before + 1);
  EXPECT_EQ(ChunkClassRegistry().back(), &TChunkprVt::Class());
  const auto chunk = CreateChunkForType(png, ChunkType("prVt"));
  // Checks the type of the object itself, which shows that the descriptor's creating function was
  // used and not the fallback to TChunk.
  EXPECT_NE(dynamic_cast<TChunkprVt*>(chunk.get()), nullptr);
}

TEST(ChunkList, ItemsCountAndRemoval) {
  TPNGObject png;
  TPNGList list(png);
  auto first = std::make_unique<TChunkIEND>(png);
  auto second = std::make_unique<TChunktEXt>(png);
  auto third = std::make_unique<TChunkzTXt>(png);
  // The list takes ownership of the chunks, so plain pointers are kept to recognise them after the
  // moves.
  TChunk* a = first.get();
  TChunk* b = second.get();
  TChunk* c = third.get();
  list.Add(std::move(first));
  list.Add(std::move(second));
  list.Add(std::move(third));
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Item(1), b);
  // An index past the end gives null and does not throw.
  EXPECT_EQ(list.Item(3), nullptr);
  EXPECT_EQ(list.ItemAs<TChunktEXt>(0), nullptr);
  EXPECT_EQ(list.ItemAs<TChunktEXt>(2), c);  // zTXt is a kind of tEXt

  list.SetItem(7, std::make_unique<TChunkIEND>(png));  // beyond the end: ignored
  EXPECT_EQ(list.Count(), 3u);

  // Remove hands the chunk back to the caller and closes the gap, so c moves from index 2 to 1.
  // Holding it in taken keeps b valid for the second Remove, which finds nothing and returns null.
  const std::unique_ptr<TChunk> taken = list.Remove(b);
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Item(0), a);
  EXPECT_EQ(list.Item(1), c);
  EXPECT_EQ(list.Remove(b), nullptr);

  // Growing the list from 2 to 4 adds empty slots, so an item inside the count can be null too.
  list.SetCount(4);
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.Item(3), nullptr);
  list.SetCount(0);
  EXPECT_EQ(list.Count(), 0u);
}

// The search runs in list order and accepts derived classes: asked for tEXt, it returns the zTXt
// at index 1 before reaching the real tEXt at index 2. Asked for TChunk, it returns the very first
// item.
TEST(ChunkList, FindByClassFindsDerivedClasses) {
  TPNGObject png;
  TPNGList list(png);
  list.Add(std::make_unique<TChunkIEND>(png));
  auto compressed = std::make_unique<TChunkzTXt>(png);
  TChunkzTXt* z = compressed.get();
  list.Add(std::move(compressed));
  list.Add(std::make_unique<TChunktEXt>(png));
  EXPECT_EQ(list.FindByClass<TChunktEXt>(), z);
  EXPECT_EQ(list.FindByClass<TChunkzTXt>(), z);
  EXPECT_EQ(list.FindByClass<TChunkIHDR>(), nullptr);
  EXPECT_EQ(list.FindByClass(TChunk::Class()), list.Item(0));
}

// What a user reads when a damaged file is opened: each fault of a file
// raises its own message.
TEST(PngErrors, EachDamagedFileShowsTheMessageOfItsFault) {
  using testing::PngFile;
  const std::string q = "\"Portable Network Graphics\"";
  // Image data as it is before compression: the filter byte, then one byte per pixel.
  const std::vector<uint8_t> rows{0, 7, 7, 7};  // one grey row of 3 pixels, filter None
  // The second byte of a PNG signature is a capital P, so changing its case spoils the signature
  // and nothing else.
  const std::vector<uint8_t> wrong_signature = [] {
    std::vector<uint8_t> bytes = PngFile().bytes;
    bytes[1] = 'p';
    return bytes;
  }();
  // The 13 bytes of IHDR: width and height as 32-bit big-endian numbers, then bit depth, colour
  // type, compression, filter and interlace.
  const std::vector<uint8_t> header{0, 0, 0, 3, 0, 0, 0, 1, 8, 0, 0, 0, 0};  // 3 × 1, 8-bit grey
  const std::vector<uint8_t> bad_crc = PngFile().ChunkWithCrc("IHDR", header, 1).bytes;
  struct Case {
    const char* fault;
    std::vector<uint8_t> file;
    std::string message;
  };
  // The texts are compared to the letter, line breaks included. Some files break off or would fail
  // later as well, so the fault named must be the first one met. A width of 65536 is one more than
  // the limit. QUUX is critical because its first letter is a capital. Four palette bytes do not
  // divide into entries of three. The bytes 1, 2, 3, 4 fail zlib's header check, which gives data
  // error -3.
  const Case cases[] = {
      {"a wrong signature", wrong_signature,
       "The file being readed is not a valid " + q +
           " image because it contains an invalid header. This file may be corruped, try obtaining it again."},
      {"the signature alone", PngFile().bytes,
       "This " + q + " image is invalid because the decoder found an unexpected end of the file."},
      {"a chunk before IHDR", PngFile().Chunk("gAMA", {0, 0, 0xB1, 0x8F}).Header(3, 1, 8, 0).bytes,
       "This " + q + " image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)"},
      {"a wrong CRC", bad_crc,
       "This " + q + " image is not valid because it contains invalid pieces of data (crc error)"},
      {"bit depth 3", PngFile().Header(3, 1, 3, 0).Rows(rows).End().bytes,
       "The " + q + " image could not be loaded because one of its main piece of data (ihdr) might be corrupted"},
      {"a width of 65536", PngFile().Header(65536, 1, 8, 0).Rows(rows).End().bytes,
       "This " + q +
           " image is not supported because either it's width or height exceeds the maximum size, which is 65535 "
           "pixels length."},
      {"compression method 1", PngFile().Chunk("IHDR", {0, 0, 0, 3, 0, 0, 0, 1, 8, 0, 1, 0, 0}).Rows(rows).End().bytes,
       "This " + q + " image is encoded with an unknown compression scheme which could not be decoded."},
      {"interlace method 2", PngFile().Header(3, 1, 8, 0, 2).Rows(rows).End().bytes,
       "This " + q + " image uses an unknown interlace scheme which could not be decoded."},
      {"an unknown critical chunk", PngFile().Header(3, 1, 8, 0).Chunk("QUUX", {}).Rows(rows).End().bytes,
       "This " + q + " image contains an unknown critical part which could not be decoded."},
      {"a palette of 4 bytes", PngFile().Header(3, 1, 8, 3).Chunk("PLTE", {1, 2, 3, 4}).Rows(rows).End().bytes,
       "The " + q + " image contains an invalid palette."},
      {"no image data", PngFile().Header(3, 1, 8, 0).End().bytes, "This " + q + " image contains no data."},
      {"undeflatable image data", PngFile().Header(3, 1, 8, 0).ImageData(std::vector<uint8_t>{1, 2, 3, 4}).End().bytes,
       "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error (-3)"},
  };
  for (const Case& c : cases) {
    // A new image for each file, so that nothing carries over from the one before.
    TPNGObject png;
    TSpanStream stream(c.file);
    try {
      png.LoadFromStream(stream);
      ADD_FAILURE() << c.fault << ": loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.fault;
    }
  }
}

// The message is made from the zlib code alone, with the number always in brackets at the end.
// Code 0 is zlib's success value and has no text, so only "(0)" follows the lead.
TEST(PngErrors, ZlibErrorNamesTheCode) {
  const std::string lead =
      "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
  const std::pair<int, const char*> codes[] = {
      {-6, "incompatible version (-6)"},
      {-5, "buffer error (-5)"},
      {-4, "insufficient memory (-4)"},
      {-3, "data error (-3)"},
      {-2, "stream error (-2)"},
      {-1, "file error (-1)"},
      {0, "(0)"},
      {1, "stream end (1)"},
      {2, "need dictionary (2)"},
  };
  for (const auto& [code, text] : codes) EXPECT_EQ(EPNGZLIBError(code).Message(), lead + text);
}

}  // namespace
}  // namespace mirelo
