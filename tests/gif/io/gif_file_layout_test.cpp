// The bytes the writer puts in a file, block by block (GIF89a).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "platform/stream.h"
#include "tests/gif/giflib_reference.h"
#include "tests/gif/model_test_support.h"

namespace mirelo {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Save;
using testing::Text;

// Appends a frame of the given size whose local table has `colors` entries
// (entry i = (i, 2i, 3i)) and returns it.
TGIFSubImage& AddFrame(TGIFImage& image, int width, int height, int colors) {
  // With colors 0 the frame gets no local table and falls back on the image's global one. Its
  // pixels start at index 0, so a test sets just those it wants otherwise.
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetWidth(width);
  frame->SetHeight(height);
  // The components wrap at 256, as in TableOf: entry 200 is (200, 144, 88).
  for (int i = 0; i < colors; ++i)
    frame->LocalColors().AppendColor(
        RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i)));
  // The reference is taken while the pointer still owns the frame, since the pointer cannot be
  // relied on after the move. It stays valid as long as the image keeps the frame.
  TGIFSubImage& added = *frame;
  image.AddFrame(std::move(frame));
  return added;
}

// The first colors entries match those of AddFrame, the rest are black padding. TableOf(3, 4)
// gives 12 bytes that end in 2, 4, 6, 0, 0, 0.
Bytes TableOf(int colors, int written) {
  Bytes table;
  for (int i = 0; i < written; ++i) {
    const bool used = i < colors;
    table.push_back(used ? static_cast<uint8_t>(i) : 0);
    table.push_back(used ? static_cast<uint8_t>(2 * i) : 0);
    table.push_back(used ? static_cast<uint8_t>(3 * i) : 0);
  }
  return table;
}

// The global colour shows that a table alone does not make an image writable. The save must fail
// before its first byte, so the stream stays empty.
TEST(GIFFileLayout, AnImageWithoutFramesWritesNothing) {
  TGIFImage image;
  image.Header().GlobalColors().AppendColor(clRed);
  TMemoryStream out;
  try {
    image.SaveToStream(out);
    FAIL() << "an image without frames was saved";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  EXPECT_EQ(out.Size(), 0);
}

TEST(GIFFileLayout, TwoColoursOnePixel) {
  TGIFImage image;
  AddFrame(image, 1, 1, 2).PixelAt(0, 0) = 1;
  // The image is never given a size, so the 1 × 1 of the screen comes from the frame. Codes are
  // packed from the lowest bit up: 4 + (1 << 3) + (5 << 6) = 332 = 0x014C, stored as 4C 01.
  const Bytes expected = Concat({
      Text("GIF87a"),
      {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},                    // 1 × 1, no global table, resolution 0, size 0
      {0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x80},  // local table of 2 entries
      TableOf(2, 2),
      {0x02, 0x02, 0x4C, 0x01, 0x00},  // minimum code size 2; codes 4, 1, 5 at 3 bits
      {0x3B},
  });
  EXPECT_EQ(Save(image), expected);
}

TEST(GIFFileLayout, ThreeColoursArePaddedToFourEntries) {
  TGIFImage image;
  AddFrame(image, 2, 1, 3).PixelAt(1, 0) = 2;
  // The signature takes 6 bytes and the screen descriptor 7, so the image descriptor starts at 13
  // and its packed byte is at 22. The table of 4 × 3 bytes fills 23 to 34, and the code size
  // follows at 35.
  const Bytes bytes = Save(image);
  EXPECT_EQ(bytes[10], 0x11);  // screen: resolution 1, size 1
  EXPECT_EQ(bytes[22], 0x81);  // descriptor: local table of 4 entries
  EXPECT_EQ(Bytes(bytes.begin() + 23, bytes.begin() + 35), TableOf(3, 4));
  EXPECT_EQ(bytes[35], 2);  // minimum code size
  const auto decoded = testing::DecodeWithGiflib(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.frames[0].indices, (Bytes{0, 2}));
}

TEST(GIFFileLayout, AGraphicControlExtensionMakesTheFile89aAndPrecedesItsImage) {
  TGIFImage image;
  TGIFSubImage& frame = AddFrame(image, 2, 2, 256);
  frame.PixelAt(1, 1) = 255;
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  control->SetTransparent(true);
  control->SetTransparentColorIndex(200);
  control->SetDisposal(2);
  control->SetDelay(0x0102);
  frame.Extensions().Add(std::move(control));

  const Bytes bytes = Save(image);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Text("GIF89a"));
  EXPECT_EQ(bytes[10], 0x77);
  // Packed byte 0x09 is disposal 2 shifted left by 2 plus the transparency bit, and the delay goes
  // low byte first. These 8 bytes move the image descriptor to 21 and its packed byte to 30.
  EXPECT_EQ(Bytes(bytes.begin() + 13, bytes.begin() + 21), (Bytes{0x21, 0xF9, 0x04, 0x09, 0x02, 0x01, 200, 0x00}));
  EXPECT_EQ(bytes[21], 0x2C);
  EXPECT_EQ(bytes[30], 0x87);
  const auto decoded = testing::DecodeWithGiflib(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.frames[0].transparent_index, 200);
  EXPECT_EQ(decoded.frames[0].indices, (Bytes{0, 0, 0, 255}));
}

// 300 is cut into 255 + 45, hence the size bytes 0xFF and 0x2D. A comment without lines still
// writes its introducer, label and terminator.
TEST(GIFFileLayout, CommentLinesAreCutIntoSubBlocksOf255) {
  TGIFCommentExtension comment(nullptr);
  comment.commentLines = {std::string(300, 'x')};
  EXPECT_EQ(Save(comment), Concat({{0x21, 0xFE, 0xFF}, Bytes(255, 'x'), {0x2D}, Bytes(45, 'x'), {0x00}}));
  comment.commentLines.clear();
  EXPECT_EQ(Save(comment), (Bytes{0x21, 0xFE, 0x00}));
  // An empty line writes nothing, so line boundaries are not kept.
  comment.commentLines = {"ab", "", "c"};
  EXPECT_EQ(Save(comment), (Bytes{0x21, 0xFE, 0x02, 'a', 'b', 0x01, 'c', 0x00}));
}

// The sub-block with id 2 is left out while bufferHint is 0. Both numbers go low byte first.
TEST(GIFFileLayout, LoopExtension) {
  TGIFAppExtNSLoop loop(nullptr);
  EXPECT_EQ(Save(loop), Concat({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0"), {0x03, 0x01, 0x00, 0x00, 0x00}}));
  loop.loopCount = 0x0203;
  loop.bufferHint = 0x04050607;
  EXPECT_EQ(Save(loop), Concat({{0x21, 0xFF, 0x0B},
                                Text("NETSCAPE2.0"),
                                {0x03, 0x01, 0x03, 0x02, 0x05, 0x02, 0x07, 0x06, 0x05, 0x04, 0x00}}));
}

TEST(GIFFileLayout, PlainTextAndUnknownApplicationExtensions) {
  TGIFTextExtension text(nullptr);
  text.textRecord.SetGridLeft(0x0102);
  text.textRecord.SetCellWidth(8);
  text.textRecord.SetBackgroundColorIndex(9);
  text.textLines = {"hi"};
  // The 12 bytes after 0x0C are four 16-bit grid fields, low byte first, then cell width, cell
  // height and the two colour indices.
  EXPECT_EQ(Save(text), (Bytes{0x21, 0x01, 0x0C, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 8, 0, 0, 9, 0x02, 'h', 'i', 0x00}));

  TGIFUnknownAppExtension unknown(nullptr);
  unknown.SetIdentity("MIRELO01ABC");
  // Just the first data byte is set. The 0x00 after 0xAA in the expected bytes shows that a block
  // starts zeroed; the last 0x00 is the terminator.
  auto block = std::make_unique<TGIFBlock>(2);
  block->Data()[0] = 0xAA;
  unknown.dataBlocks.push_back(std::move(block));
  EXPECT_EQ(Save(unknown), Concat({{0x21, 0xFF, 0x0B}, Text("MIRELO01ABC"), {0x02, 0xAA, 0x00, 0x00}}));
}

TEST(GIFFileLayout, AnEmptyFrameWritesOnlyItsExtensions) {
  TGIFImage image;
  AddFrame(image, 1, 1, 2);
  auto empty = std::make_unique<TGIFSubImage>(&image);
  auto comment = std::make_unique<TGIFCommentExtension>(empty.get());
  comment->commentLines = {"end"};
  empty->Extensions().Add(std::move(comment));
  image.AddFrame(std::move(empty));
  const Bytes bytes = Save(image);
  // The comment takes 7 bytes and the trailer 1. A descriptor written for the empty frame would
  // stand between them and break the match.
  EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{0x21, 0xFE, 0x03, 'e', 'n', 'd', 0x00, 0x3B}));
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Text("GIF89a"));
}

// 216 entries are padded to 256 in the file, so index 216 would fit the written table. The writer
// has to check against the real colour count instead.
TEST(GIFFileLayout, AnIndexEqualToTheTableSizeStopsTheSave) {
  TGIFImage image;
  AddFrame(image, 3, 1, 216).PixelAt(2, 0) = 216;
  TMemoryStream out;
  try {
    image.SaveToStream(out);
    FAIL() << "an index beyond the table was written";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
}

TEST(GIFFileLayout, FramesWithoutALocalTableUseTheGlobalOneAndKeepTheirInterlacing) {
  TGIFImage image;
  for (int i = 0; i < 5; ++i) image.Header().GlobalColors().AppendColor(RGB(static_cast<uint8_t>(40 * i), 0, 0));
  image.Header().GlobalColors().SetSortFlag(true);
  TGIFSubImage& plain = AddFrame(image, 2, 9, 0);
  plain.SetInterlaced(true);
  // Nine rows give each of the four interlace passes at least one row: 0 and 8; 4; 2 and 6; 1, 3,
  // 5 and 7. Neighbouring rows differ, so a wrong row order shows up.
  for (int y = 0; y < 9; ++y) plain.PixelAt(y % 2, y) = static_cast<uint8_t>(y % 5);
  TGIFSubImage& local = AddFrame(image, 2, 2, 2);
  local.SetInterlaced(true);

  const Bytes bytes = Save(image);
  // Global table of 8 entries, sorted, resolution 2. The sorted global table
  // does not raise the version; only frames do.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Text("GIF87a"));
  EXPECT_EQ(bytes[10], 0x80 | 0x20 | 0x08 | 0x02);
  EXPECT_EQ(plain.Descriptor().PackedFields(), 0x40);
  EXPECT_EQ(local.Descriptor().PackedFields(), 0x80);  // a frame with its own table is written row by row
  // The header's 13 bytes and the 8 × 3 of the global table come first, and 9 is the place of the
  // packed byte in the descriptor. With no local table the code size follows at once.
  EXPECT_EQ(bytes[13 + 24 + 9], 0x40);
  EXPECT_EQ(bytes[13 + 24 + 10], 3);  // minimum code size of the 8-entry global table

  const auto decoded = testing::DecodeWithGiflib(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.frames.size(), 2u);
  EXPECT_TRUE(decoded.frames[0].interlaced);
  EXPECT_TRUE(decoded.frames[1].has_local_table);
  EXPECT_EQ(decoded.frames[0].indices, Bytes(plain.PixelIndices().begin(), plain.PixelIndices().end()));
}

TEST(GIFFileLayout, TheScreenFieldsFollowTheWidestTable) {
  TGIFImage image;
  AddFrame(image, 1, 1, 2);
  AddFrame(image, 1, 1, 20);
  const Bytes bytes = Save(image);
  // 20 colours need a table of 32 = 2 << 4 entries, so both fields are 4. The 2-entry frame alone
  // would give 0x00.
  EXPECT_EQ(bytes[10], 0x44);  // no global table: resolution and size from the 20-entry table
}

}  // namespace
}  // namespace mirelo
