/*
 * Checks that the GIF writer's sub-blocks depend only on the bytes written, not on how the writes
 * were split, and that reading and seeking are refused. Expected framing is built here
 * independently and compared with the memory stream after a flush.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gif/base/gif_exception.h"
#include "gif/coding/gif_writer.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace mirelo {
namespace {

using Bytes = std::vector<uint8_t>;

// Values run from 1 and wrap, so the byte at index 255 is 0.
Bytes Numbered(size_t n) {
  Bytes bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

// The sub-blocks of `data` as the writer should frame them.
Bytes Framed(const Bytes& data) {
  Bytes out;
  // 256 bytes give a block of 255 and one of 1; empty data gives no block, and no terminator is
  // added.
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
  }
  return out;
}

Bytes Written(const TMemoryStream& out) { return Bytes(out.Bytes().begin(), out.Bytes().end()); }

TEST(GIFWriter, CutsDataIntoSubBlocksOf255) {
  for (size_t n : {0u, 1u, 254u, 255u, 256u, 510u, 511u, 16384u, 16385u, 100000u}) {
    const Bytes data = Numbered(n);
    TMemoryStream out;
    TGIFWriter writer(out);
    // Pieces of mixed sizes, single bytes among them, must frame the same
    // way as one write.
    size_t at = 0;
    // Sizes run 1, 4, 13, 40, 121, 364, 93; the final + 1 keeps them above zero, so the loop
    // always advances.
    for (size_t piece = 1; at < n; piece = piece * 3 % 1000 + 1) {
      const size_t count = std::min(piece, n - at);
      writer.Write(data.data() + at, count);
      at += count;
    }
    writer.Flush();
    EXPECT_EQ(Written(out), Framed(data)) << n << " bytes";
  }
}

TEST(GIFWriter, NeitherReadsNorSeeks) {
  TMemoryStream out;
  TGIFWriter writer(out);
  uint8_t byte = 0;
  // Unary plus turns both lambdas into the same function pointer type, which the braced list
  // needs.
  for (auto operation : {+[](TGIFWriter&w, uint8_t*b) { w.Read(b, 1); },
                         +[](TGIFWriter&w, uint8_t*) { w.Seek(0, TSeekOrigin::soBeginning); }}) {
    try {
      operation(writer, &byte);
      FAIL() << "the writer did not refuse";
    } catch (const GIFException&) {
      FAIL() << "the refusal must be the base exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid stream operation");
    }
  }
  TGIFStream plain;
  EXPECT_THROW(plain.Write(&byte, 1), Exception);
}

}  // namespace
}  // namespace mirelo
