// Reading GIF files: the header, the block loop, the frame reader and the
// extension readers, with every warning and error of the reader, sizes
// refused before allocation, and the stream set back after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "tests/gif/model_test_support.h"

namespace mirelo::testing {
namespace {

// GIF89a, Header and Logical Screen Descriptor: width, height, packed
// fields (bit 7: a global table of 2 << (packed & 7) entries), background,
// aspect ratio.
Bytes Screen(int width, int height, int global_colors = 0, const std::string& signature = "GIF89a") {
  // Builds everything up to the first block. global_colors may be at most 256, and 0 leaves the
  // table out.
  Bytes bytes = Text(signature);
  uint8_t packed = 0;
  if (global_colors > 0) {
    // Finds the smallest size field whose table holds the colours: 2 gives 0, 3 and 4 give 1, 256
    // gives 7. A larger count would spill into the other packed bits.
    int bits = 0;
    while ((2 << bits) < global_colors) ++bits;
    packed = static_cast<uint8_t>(0x80 | bits);
    // The count is raised to the announced size, so 3 colours write 4 entries. Were fewer written,
    // the reader would take the bytes of the next block for colours.
    global_colors = 2 << bits;
  }
  bytes.insert(bytes.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                             static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), packed, 0, 0});
  // Colour i is (10 i, 20 i, 30 i).
  for (int i = 0; i < global_colors; ++i)
    bytes.insert(bytes.end(),
                 {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(20 * i), static_cast<uint8_t>(30 * i)});
  return bytes;
}

// Image Descriptor: separator, left, top, width, height, packed fields.
Bytes Descriptor(int left, int top, int width, int height, uint8_t packed = 0) {
  // The packed byte is written as given: with bit 7 set, the caller appends the 2 << (packed & 7)
  // table entries itself, or fewer to test a cut table. Numbers go low byte first, up to 0xFFFF.
  return {0x2C,
          static_cast<uint8_t>(left),
          static_cast<uint8_t>(left >> 8),
          static_cast<uint8_t>(top),
          static_cast<uint8_t>(top >> 8),
          static_cast<uint8_t>(width),
          static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height),
          static_cast<uint8_t>(height >> 8),
          packed};
}

// The pixel data of a 1 × 1 frame of index 0: code size 2, one sub-block
// holding clear (4), 0 and end (5) in 3-bit codes, the terminator.
const Bytes kOnePixel = {0x02, 0x02, 0x44, 0x01, 0x00};
// Several cases leave the trailer out, since the reader accepts the end of the data after a whole
// image without a warning.
const Bytes kTrailer = {0x3B};

// A frame of 1 × 1 at (0, 0) with its pixel.
Bytes Image() { return Concat({Descriptor(0, 0, 1, 1), kOnePixel}); }

// Graphic Control Extension: introducer, label, size 4, packed (bit 0:
// transparent), delay, transparent index, terminator.
Bytes Control(bool transparent, uint8_t index) {
  // The index is written even when transparent is false; bit 0 alone decides whether it counts.
  return {0x21, 0xF9, 0x04, static_cast<uint8_t>(transparent ? 1 : 0), 0, 0, index, 0};
}

// Application extension NETSCAPE2.0 with one data sub-block.
Bytes Netscape(const Bytes& sub_block) { return Concat({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0"), sub_block, {0x00}}); }

// What one load left behind. The error is "(no error)" when nothing was thrown, and the warnings
// stand in the order the handler received them.
struct Loaded {
  std::string error;
  std::vector<std::string> warnings;
  int frames = 0;
  int64_t position_after = 0;
};

// Loads from offset start and records the outcome instead of letting the exception out, so the
// frame count and position also show the state a failed load leaves. The handler replaces the one
// an earlier call put on the same image.
Loaded Load(TGIFImage& image, const Bytes& bytes, int64_t start = 0) {
  Loaded result;
  image.warningHandler = [&](TObject*, int, const std::string& message) { result.warnings.push_back(message); };
  TSpanStream stream(bytes);
  stream.SetPosition(start);
  result.error = ErrorOf([&] { image.LoadFromStream(stream); });
  result.frames = image.Frames().Count();
  result.position_after = stream.Position();
  return result;
}

// One input, with the error, warnings and frame count that a fresh image must show after loading
// it.
struct ReaderCase {
  const char* name;
  Bytes bytes;
  std::string error;
  std::vector<std::string> warnings;
  int frames;
};

// Sizes are refused from the descriptor alone: the last row is 29 bytes long, announces
// 4,294,836,225 pixels and ends where the pixel data would begin.
TEST(GIFReader, WarningsAndErrors) {
  // The frame counts tell how far the reader got. After the stray byte 0x55 the second image is
  // not read, which leaves 1 frame. A zero byte after a comment extension closes that comment as a
  // frame without an image, so two images make 3 frames. A graphic control cut after an image
  // warns and leaves 2 frames, while an application identity cut before the first image is an
  // error.
  const std::vector<ReaderCase> cases = {
      {"screen only, no blocks, no trailer", Screen(3, 3, 2), "(no error)", {}, 0},
      {"lower-case signature, any version",
       Concat({Screen(1, 1, 2, "gifzzz"), Image(), kTrailer}),
       "(no error)",
       {},
       1},
      {"4 bytes before the signature", Concat({Text("abcd"), Screen(1, 1, 2), Image(), kTrailer}), "(no error)", {}, 1},
      {"2 bytes before the signature",
       Concat({Text("ab"), Screen(1, 1, 2), Image(), kTrailer}),
       "Invalid GIF signature",
       {},
       0},
      {"short and not a GIF", Text("PNG1234"), "Premature end of data", {}, 0},
      {"screen descriptor cut", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0}, "Premature end of data", {}, 0},
      {"global table cut",
       Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0, 1, 2, 3, 4},
       "Premature end of data",
       {},
       0},
      {"zero bytes between blocks",
       Concat({Screen(1, 1, 2), Image(), {0, 0}, Image(), {0}, kTrailer}),
       "(no error)",
       {},
       2},
      {"stray byte between blocks",
       Concat({Screen(1, 1, 2), Image(), {0x55}, Image(), kTrailer}),
       "(no error)",
       {"Unknown GIF block type", "Invalid Image trailer"},
       1},
      {"missing trailer", Concat({Screen(1, 1, 2), Image()}), "(no error)", {}, 1},
      {"zero byte after an extension",
       Concat({Screen(1, 1, 2), Image(), {0x21, 0xFE, 0x00, 0x00}, Image(), kTrailer}),
       "(no error)",
       {"Invalid extension introducer"},
       3},
      {"comment after the last image is a frame of its own",
       Concat({Screen(1, 1, 2), Image(), {0x21, 0xFE, 0x01, 'x', 0x00}, kTrailer}),
       "(no error)",
       {},
       2},
      {"image descriptor cut", Concat({Screen(1, 1, 2), Bytes{0x2C, 0, 0, 0}}), "Premature end of data", {}, 0},
      {"local table cut",
       Concat({Screen(1, 1), Descriptor(0, 0, 1, 1, 0x81), {1, 2, 3}}),
       "Premature end of data",
       {},
       0},
      {"graphic control cut only warns",
       Concat({Screen(1, 1, 2), Image(), {0x21, 0xF9, 0x04, 0x01}}),
       "(no error)",
       {"Premature end of data"},
       2},
      {"frame of width 0 takes the screen's size",
       Concat({Screen(1, 1, 2), Descriptor(0, 0, 0, 7), kOnePixel, kTrailer}),
       "(no error)",
       {"Image exceeds Logical Screen size"},
       1},
      // A whole extension block that cannot be read is skipped by its
      // sub-block sizes, and the image after it is read.
      {"unknown extension label",
       Concat({Screen(1, 1, 2), {0x21, 0x77, 0x00}, Image()}),
       "(no error)",
       {"Unknown extension type"},
       1},
      {"application block size below 10",
       Concat({Screen(1, 1, 2), {0x21, 0xFF, 0x03, 'a', 'b', 'c', 0x00}, Image()}),
       "(no error)",
       {"Unsupported Application Extension block size"},
       1},
      {"loop sub-block too short",
       Concat({Screen(1, 1, 2), Netscape({0x02, 0x01, 0x05}), Image()}),
       "(no error)",
       {"Invalid GIF data"},
       1},
      {"graphic control of block size 5",
       Concat({Screen(1, 1, 2), {0x21, 0xF9, 0x05, 1, 0, 0, 0, 0, 0}, Image()}),
       "(no error)",
       {"Malformed extension block skipped"},
       1},
      {"graphic control left unterminated",
       Concat({Screen(1, 1, 2), {0x21, 0xF9, 0x04, 1, 0, 0, 0}, Image(), kTrailer}),
       "(no error)",
       {"Malformed extension block skipped"},
       1},
      {"application identity cut short",
       Concat({Screen(1, 1, 2), {0x21, 0xFF, 0x0B}, Text("NETS")}),
       "Premature end of data",
       {},
       0},
      // Pixels the data do not reach are a guess.
      {"data end before the code size",
       Concat({Screen(1, 1, 2), Descriptor(0, 0, 1, 1)}),
       "(no error)",
       {"Premature end of data"},
       1},
      {"data end inside a sub-block",
       Concat({Screen(2, 2, 2), Descriptor(0, 0, 2, 2), {0x02, 0x05, 0x44}}),
       "(no error)",
       {"Premature end of data"},
       1},
      {"unknown loop sub-block skipped",
       Concat({Screen(1, 1, 2), Netscape({0x01, 0x07}), Image(), kTrailer}),
       "(no error)",
       {},
       1},
      {"LZW code size above 11",
       Concat({Screen(1, 1, 2), Descriptor(0, 0, 1, 1), {0x0C, 0x01, 0x00, 0x00}}),
       "Invalid GIF data",
       {},
       0},
      {"a stray byte read as a descriptor announcing 65535 × 65535",
       Concat({Screen(1, 1, 2), Descriptor(0, 0, 0xFFFF, 0xFFFF)}),
       "Image too large (65535 x 65535 pixels)",
       {},
       0},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    const Loaded loaded = Load(image, c.bytes);
    EXPECT_EQ(loaded.error, c.error);
    EXPECT_EQ(loaded.warnings, c.warnings);
    // What the load had to guess is kept with the image, each text once.
    std::vector<std::string> once;
    // The first of each text keeps its place, so the comparison also checks the order in which
    // ReadWarnings holds them.
    for (const std::string& w : c.warnings)
      if (std::find(once.begin(), once.end(), w) == once.end()) once.push_back(w);
    EXPECT_EQ(image.ReadWarnings(), once);
    EXPECT_EQ(loaded.frames, c.frames);
    // Load started at 0, so a failed load must return there. After a success the position lies
    // past the bytes read.
    if (c.error != "(no error)") {
      EXPECT_EQ(loaded.position_after, 0) << "the stream goes back after a failure";
    }
  }
}

// One file is loaded twice into the same image: in full, where the part after frame 0 raises three
// warnings, then with a limit of 1, where silence shows that this part was not looked at.
TEST(GIFReader, AFrameLimitReadsNothingAfterTheLastFrame) {
  // The first part ends with the last byte of frame 0: 19 bytes of header and table, 8 of graphic
  // control and 15 of image. The limited load must therefore stop at 42.
  const Bytes first = Concat({Screen(2, 2, 2), Control(true, 1), Image()});
  const Bytes file = Concat({first, {0x21, 0x77, 0x00}, Image(), {0x55}});
  TGIFImage image;
  EXPECT_EQ(Load(image, file).warnings,
            (std::vector<std::string>{"Unknown extension type", "Unknown GIF block type", "Invalid Image trailer"}));
  EXPECT_EQ(image.ReadWarnings().size(), 3u);

  std::vector<std::string> warnings;
  // Takes the place of the handler that Load installed, which fills that call's own result.
  // LoadFromStream is called directly because Load has no parameter for the frame limit.
  image.warningHandler = [&](TObject*, int, const std::string& message) { warnings.push_back(message); };
  TSpanStream stream(file);
  image.LoadFromStream(stream, 1);
  EXPECT_EQ(image.Frames().Count(), 1);
  // The limit counts frames, not blocks: the control extension before the image is read as part of
  // frame 0.
  EXPECT_TRUE(image.Frames().Frame(0).HasTransparency());
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(first.size())) << "the stream stays after frame 0";
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(image.ReadWarnings().empty()) << "a load starts with no warnings";

  // Warnings outside a load (a colour index beyond the table) are not the
  // file's.
  image.Frames().Frame(0).ControlBlock()->SetTransparentColorIndex(9);
  // The table has 2 entries, so index 9 is out of range. The list was empty before, so this
  // message comes from the setter.
  EXPECT_EQ(warnings, std::vector<std::string>{"Invalid color index"});
  EXPECT_TRUE(image.ReadWarnings().empty());
}

// Files whose writer left out the end code (and the clear code) hold every
// pixel: nothing was guessed, so nothing is reported.
TEST(GIFReader, AMissingEndCodeAfterTheLastPixelIsNoWarning) {
  for (const char* file : {"no-eoi.gif", "no-clear-and-eoi.gif"}) {
    SCOPED_TRACE(file);
    TGIFImage image;
    const Loaded loaded = Load(image, ReadWholeFile(std::string(MIRELO_CORPORA) + "/gif/pygif-test-suite/" + file));
    EXPECT_EQ(loaded.error, "(no error)");
    // The handler's list and the image's own are both checked, so a warning that reached just one
    // of them would be noticed.
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    EXPECT_TRUE(image.ReadWarnings().empty());
  }
}

TEST(GIFReader, FailureKeepsWhatWasReadAndRestoresThePosition) {
  // Two junk bytes, a header, two whole images and a third descriptor, which the load below gets
  // with 7 of its 10 bytes. Starting at 2 tells a restored position from a plain rewind to 0.
  const Bytes file = Concat({Text("xx"), Screen(2, 2, 2), Image(), Image(), Descriptor(0, 0, 1, 1)});
  TGIFImage image;
  const Loaded loaded = Load(image, Bytes(file.begin(), file.end() - 3), 2);
  EXPECT_EQ(loaded.error, "Premature end of data");
  EXPECT_EQ(loaded.position_after, 2);
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(loaded.frames, 2) << "the complete frames stay, the one being read goes";
}

TEST(GIFReader, TwentyBytesNeverAskForALargePicture) {
  // A frame past the limit is refused before its pixels are allocated; one
  // inside it is read, the pixels the data do not reach being index 0.
  TGIFImage image;
  // The limit counts pixels and includes its own value: 11 × 10 = 110 is refused, 10 × 10 = 100 is
  // read. It is set once and holds for both loads.
  image.pictureSizeLimit = 100;
  EXPECT_EQ(Load(image, Concat({Screen(1, 1, 2), Descriptor(0, 0, 11, 10), kOnePixel})).error,
            "Image too large (11 x 10 pixels)");
  const Loaded fits = Load(image, Concat({Screen(1, 1, 2), Descriptor(0, 0, 10, 10), kOnePixel}));
  EXPECT_EQ(fits.error, "(no error)");
  EXPECT_EQ(image.Frames().Frame(0).IndexCount(), 100u);
}

TEST(GIFReader, ExtensionsReachTheirFrame) {
  TGIFImage image;
  // The second comment sub-block announces 20 bytes: "abcd", a NUL and 15 more. The reader must
  // pass over all 20 to find the next block, but keeps just the text before the NUL.
  const Bytes file = Concat({Screen(2, 2, 4),
                             Netscape({0x03, 0x01, 0x05, 0x00}),
                             {0x21, 0xFE, 10},
                             Text("0123456789"),
                             {20},
                             Text("abcd"),
                             {0},
                             Text("ignoredignoredi"),
                             {0x00},
                             Control(true, 3),
                             Control(false, 1),
                             {0x21, 0xFF, 0x0B},
                             Text("XYZWVUTS1.0"),
                             {2, 'p', 'q', 1, 'r', 0},
                             Image(),
                             kTrailer});
  const Loaded loaded = Load(image, file);
  ASSERT_EQ(loaded.error, "(no error)");
  ASSERT_EQ(loaded.frames, 1);
  const TGIFSubImage& frame = image.Frames().Frame(0);
  const TGIFExtensionList& list = frame.Extensions();
  // In file order: loop, comment, two graphic controls, unknown application extension. Both
  // controls stay in the list.
  ASSERT_EQ(list.Count(), 5);
  const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&list.Item(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->loopCount, 5);
  const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&list.Item(1));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->commentLines, (std::vector<std::string>{"0123456789", "abcd"}));
  // The first control sets transparency and the second does not, so a reader that let the last one
  // win would fail here.
  EXPECT_TRUE(frame.HasTransparency());
  EXPECT_EQ(frame.ControlBlock(), &list.Item(2)) << "the second control block does not replace the first";
  const auto* unknown = dynamic_cast<const TGIFUnknownAppExtension*>(&list.Item(4));
  ASSERT_NE(unknown, nullptr);
  // The sub-blocks "pq" and "r" stay separate, and the 0 that ends the extension is not counted as
  // a block.
  EXPECT_EQ(unknown->dataBlocks.size(), 2u);
}

TEST(GIFReader, TransparentFillBelowDataThatStop) {
  // A transparent 4 × 1 frame whose data hold no code: every pixel is the
  // transparent index.
  TGIFImage image;
  // The data are code size 2 followed at once by the terminator. Index 3 lies inside the 4-entry
  // table and differs from 0, so the fill cannot be mistaken for pixels that were merely zeroed.
  const Loaded loaded =
      Load(image, Concat({Screen(4, 1, 4), Control(true, 3), Descriptor(0, 0, 4, 1), {0x02, 0x00}, kTrailer}));
  ASSERT_EQ(loaded.error, "(no error)");
  const auto pixels = image.Frames().Frame(0).PixelIndices();
  EXPECT_EQ(Bytes(pixels.begin(), pixels.end()), (Bytes{3, 3, 3, 3}));
}

}  // namespace
}  // namespace mirelo::testing
