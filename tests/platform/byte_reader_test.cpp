// The checked byte reader in both flavours: over a span and over a stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/stream_reader.h"

namespace mirelo {
namespace {

// Runs one set of expectations against two readers, one over bytes in memory and one over a stream
// that delivers a single byte per read. Each flavour bundles its data with a reader, and the typed
// tests use only that reader, so both must agree on byte order, short data and end of data. Errors
// are raised by callbacks that throw a tagged exception, which shows which callback was called.
// Two plain tests cover what belongs to one reader alone.
struct ShortData {
  std::string by;
};
// The callback throws and never returns, so the reader need not invent a value for a failed read.
[[noreturn]] void RaiseOwnError() { throw ShortData{"reader"}; }
[[noreturn]] void RaiseCallError() { throw ShortData{"call"}; }

// Hands out at most one byte per read, as a slow pipe might: the reader must
// not take a short read for the end.
class TrickleStream : public TSpanStream {
 public:
  using TSpanStream::TSpanStream;
  // A request for zero bytes stays zero; anything larger is cut to one.
  size_t Read(void* buffer, size_t count) override { return TSpanStream::Read(buffer, std::min<size_t>(count, 1)); }
};

// Members are built in declaration order, so data must stand before the reader that refers to it.
struct SpanFlavour {
  explicit SpanFlavour(std::vector<uint8_t> bytes) : data(std::move(bytes)), reader(data, &RaiseOwnError) {}
  std::vector<uint8_t> data;
  ByteReader reader;
};

// The order data, stream, reader matters: each is built on the one before, and destruction runs
// the other way.
struct StreamFlavour {
  explicit StreamFlavour(std::vector<uint8_t> bytes)
      : data(std::move(bytes)), stream(std::make_unique<TrickleStream>(data)), reader(*stream, &RaiseOwnError) {}
  std::vector<uint8_t> data;
  std::unique_ptr<TrickleStream> stream;
  StreamByteReader reader;
};

// Empty on purpose: each typed test builds its flavour itself, with its own bytes.
template <class Flavour>
class ByteReaderTest : public ::testing::Test {};
using Flavours = ::testing::Types<SpanFlavour, StreamFlavour>;
TYPED_TEST_SUITE(ByteReaderTest, Flavours);

TYPED_TEST(ByteReaderTest, NumbersInBothByteOrders) {
  TypeParam f({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D});
  auto& in = f.reader;
  EXPECT_EQ(in.U8(), 0x01);
  EXPECT_EQ(in.U16le(), 0x0302);
  EXPECT_EQ(in.U16be(), 0x0405);
  EXPECT_EQ(in.U32le(), 0x09080706u);
  EXPECT_EQ(in.U32be(), 0x0A0B0C0Du);
  // 1 + 2 + 2 + 4 + 4 bytes, so each number advanced the reader by exactly its width.
  EXPECT_EQ(in.Position(), 13);
  EXPECT_EQ(in.Remaining(), 0);
}

TYPED_TEST(ByteReaderTest, ExactReadsRaiseTheChosenErrorWhenTheDataEnd) {
  using Reader = decltype(TypeParam({}).reader);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*read)(Reader&);
    const char* error;
  };
  const Case cases[] = {
      {"U8 at the end", {}, [](Reader& in) { in.U8(); }, "reader"},
      {"U16le with one byte", {1}, [](Reader& in) { in.U16le(); }, "reader"},
      {"U32be with three bytes", {1, 2, 3}, [](Reader& in) { in.U32be(); }, "reader"},
      {"ReadExact of three with two",
       {1, 2},
       [](Reader& in) {
         uint8_t b[3];
         in.ReadExact(b, 3);
       },
       "reader"},
      {"ReadExact with its own error",
       {1, 2},
       [](Reader& in) {
         uint8_t b[3];
         // The callback given to this call takes precedence over the one given at construction, so
         // the tag must read "call".
         in.ReadExact(b, 3, &RaiseCallError);
       },
       "call"},
  };
  for (const Case& c : cases) {
    TypeParam f(c.data);
    try {
      c.read(f.reader);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ShortData& e) {
      EXPECT_EQ(e.by, c.error) << c.what;
    }
  }
}

TYPED_TEST(ByteReaderTest, ReadsThatMayMeetTheEndSaySoInTheirResult) {
  TypeParam f({1, 2, 3, 4, 5});
  auto& in = f.reader;
  uint8_t buffer[8] = {};
  EXPECT_EQ(in.ReadUpTo(buffer, 3), 3u);  // all of them, even one byte per stream read
  EXPECT_EQ(buffer[2], 3);
  // Eight are asked for and two are left: the count tells the caller, and no error is raised.
  EXPECT_EQ(in.ReadUpTo(buffer, 8), 2u);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(in.ReadUpTo(buffer, 8), 0u);
  EXPECT_EQ(in.NextByte(), std::nullopt);
}

TYPED_TEST(ByteReaderTest, NextByteGivesEachByteThenNothing) {
  TypeParam f({7, 0});
  auto& in = f.reader;
  EXPECT_EQ(in.NextByte(), std::optional<uint8_t>(7));
  // A zero byte is a value like any other and must not be mistaken for the end.
  EXPECT_EQ(in.NextByte(), std::optional<uint8_t>(0));
  EXPECT_EQ(in.NextByte(), std::nullopt);
}

TEST(SpanByteReader, TakeAndSkipStayInsideTheData) {
  const std::vector<uint8_t> data = {1, 2, 3, 4};
  ByteReader in(data, &RaiseOwnError);
  const auto part = in.Take(3);
  ASSERT_EQ(part.size(), 3u);
  EXPECT_EQ(part[0], 1);
  EXPECT_EQ(part.data(), data.data());  // in place, not copied
  // One byte is left after the first three, so taking or skipping two must throw.
  EXPECT_THROW(in.Take(2), ShortData);
  EXPECT_THROW(in.Skip(2), ShortData);
  // A failed read leaves the position where it was.
  EXPECT_EQ(in.Position(), 3u);
  in.Skip(1);
  EXPECT_TRUE(in.AtEnd());
}

TEST(StreamByteReader, PositionsAndSizeAreTheStreamsOwn) {
  const std::vector<uint8_t> data = {10, 11, 12, 13, 14, 15};
  TSpanStream stream(data);
  StreamByteReader in(stream, &RaiseOwnError);
  EXPECT_EQ(in.Size(), 6);
  in.SeekRelative(4);
  EXPECT_EQ(in.U8(), 14);
  // Reading at 4 moved the position to 5, so three back gives 2.
  in.SeekRelative(-3);
  EXPECT_EQ(in.Position(), 2);
  EXPECT_EQ(stream.Position(), 2);  // no read-ahead: the stream stands where the reader does
  EXPECT_EQ(in.Remaining(), 4);
  in.SetPosition(5);
  EXPECT_EQ(in.U8(), 15);
  // Past the end nothing is left, and nothing can be read.
  in.SeekRelative(10);
  // The position is now 6 + 10 = 16 in six bytes; the remainder is held at 0 and does not turn
  // negative.
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(in.NextByte(), std::nullopt);
}

}  // namespace
}  // namespace mirelo
