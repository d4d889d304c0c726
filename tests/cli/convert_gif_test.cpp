// The converter on GIF files made in the test: damaged files fail with the
// reader's words and write nothing (and convert under --lenient), damaged
// extension blocks are skipped so that the image after them converts, a GIF
// without an image says so, and GIF bombs of many frames of the screen's
// size stay inside the memory limit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/stream.h"
#include "tests/cli/convert_runner.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing::ChildEnd;
using testing::CommandRun;
using testing::FilesIn;
using testing::kAddressSanitizer;
using testing::kLenient;
using testing::kThreadSanitizer;
using testing::RunConvert;
using testing::SpawnConvert;
using testing::TempFolder;
using testing::WaitForChild;
using testing::WriteBytes;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A good GIF of a 9 × 7 picture of four colours, as our writer makes it:
// header, global table, one image, trailer, without any extension.
Bytes GoodGif() {
  TBitmap bitmap(9, 7, TPixelFormat::pf24bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      bitmap.Canvas().SetPixel(x, y, (x + y) % 4 == 0 ? clRed : (x * y) % 3 ? clBlue : clWhite);
  TGIFImage gif;
  gif.Assign(&bitmap);
  TMemoryStream stream;
  gif.SaveToStream(stream);
  return Bytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Where the image descriptor of GoodGif starts: after the screen and its
// global table.
size_t ImageStart(const Bytes& gif) { return 13 + ((gif[10] & 0x80) != 0 ? 3u * (2u << (gif[10] & 7)) : 0); }

// The good file with `blocks` in front of its image.
Bytes WithBlocks(const Bytes& good, const Bytes& blocks) {
  const size_t at = ImageStart(good);
  return Concat({Bytes(good.begin(), good.begin() + static_cast<long>(at)), blocks,
                 Bytes(good.begin() + static_cast<long>(at), good.end())});
}

// Each damaged file fails with its reason and writes nothing; under
// --lenient it converts and the reason is told. A damaged extension block is
// passed over: what --lenient writes is the picture of the good file.
TEST(ConvertGif, DamagedFilesFailWithTheirReasonAndConvertUnderLenient) {
  const Bytes good = GoodGif();
  const size_t image = ImageStart(good);
  const uint8_t local = good[image + 9];
  // The LZW code size, then the sub-blocks.
  const size_t data = image + 10 + ((local & 0x80) != 0 ? 3u * (2u << (local & 7)) : 0);
  const std::string malformed = "Malformed extension block skipped";
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
    bool same_picture;  // --lenient writes the good file's picture
  };
  const std::vector<Case> cases = {
      {"cut after the image descriptor", Bytes(good.begin(), good.begin() + static_cast<long>(data)),
       "Premature end of data", false},
      {"cut after the LZW code size", Bytes(good.begin(), good.begin() + static_cast<long>(data + 1)),
       "Premature end of data", false},
      {"cut inside the sub-block", Bytes(good.begin(), good.begin() + static_cast<long>(data + 5)),
       "Premature end of data", false},
      {"graphic control of block size 3", WithBlocks(good, {0x21, 0xF9, 0x03, 0, 0, 0, 0}), malformed, true},
      {"graphic control of block size 5", WithBlocks(good, {0x21, 0xF9, 0x05, 0, 0, 0, 0, 0, 0}), malformed, true},
      {"graphic control of block size 10", WithBlocks(good, {0x21, 0xF9, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       malformed, true},
      {"graphic control left unterminated", WithBlocks(good, {0x21, 0xF9, 0x04, 0, 0, 0, 0}), malformed, true},
      {"looping extension left unterminated",
       WithBlocks(good, {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0, 0}),
       malformed, true},
      {"unknown extension label", WithBlocks(good, {0x21, 0x42, 0x02, 'h', 'i', 0x00}), "Unknown extension type", true},
      {"frame of width 0",
       [&] {
         Bytes bytes = good;
         bytes[image + 5] = bytes[image + 6] = 0;
         return bytes;
       }(),
       "Image exceeds Logical Screen size", false},
  };
  TempFolder reference_in, reference_out;
  WriteBytes(reference_in / "good.gif", good);
  ASSERT_EQ(RunConvert("--to bmp -o " + reference_out.Path() + " " + reference_in / "good.gif").status, 0);
  const Bytes want = ReadWholeFile(reference_out / "good.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder in, out;
    WriteBytes(in / "damaged.gif", c.bytes);
    const CommandRun strict = RunConvert("--to bmp -o " + out.Path() + " " + in / "damaged.gif");
    EXPECT_EQ(strict.status, 1) << strict.output;
    EXPECT_NE(strict.output.find(in / "damaged.gif" + ": " + c.reason), std::string::npos) << strict.output;
    EXPECT_TRUE(FilesIn(out.Path()).empty());

    const CommandRun lenient = RunConvert("--to bmp --lenient -o " + out.Path() + " " + in / "damaged.gif");
    EXPECT_EQ(lenient.status, 0) << lenient.output;
    EXPECT_NE(lenient.output.find(c.reason), std::string::npos) << lenient.output;
    EXPECT_NE(lenient.output.find(kLenient), std::string::npos) << lenient.output;
    ASSERT_EQ(FilesIn(out.Path()), std::vector<std::string>{"damaged.bmp"});
    if (c.same_picture) {
      EXPECT_EQ(ReadWholeFile(out / "damaged.bmp"), want);
    }
  }
}

// Failures that no --lenient turns into a picture, with their own words.
TEST(ConvertGif, FilesWithoutAPictureSaySo) {
  const Bytes good = GoodGif();
  const Bytes screen(good.begin(), good.begin() + static_cast<long>(ImageStart(good)));
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no frame at all", Concat({screen, {0x3B}}), "the GIF file has no frame to convert"},
      {"a comment and no image", Concat({screen, {0x21, 0xFE, 0x01, 'x', 0x00, 0x3B}}),
       "the GIF file has no frame to convert"},
      {"application identity cut short", Concat({screen, {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S'}}),
       "Premature end of data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder in, out;
    WriteBytes(in / "empty.gif", c.bytes);
    for (const char* lenient : {"", " --lenient"}) {
      const CommandRun run =
          RunConvert(std::string("--to png") + lenient + " -o " + out.Path() + " " + in / "empty.gif");
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find(in / "empty.gif" + ": " + c.reason), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("幅または高さが 0"), std::string::npos) << run.output;
      EXPECT_TRUE(FilesIn(out.Path()).empty());
    }
  }
}

// A GIF of a 4000 × 4000 screen holding 60 frames of width and height 0,
// each read at the screen's size (16 MB of indices) and without data: 1 KB
// that once took a gigabyte.
Bytes ZeroFrameBomb() {
  Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', 0xA0, 0x0F, 0xA0, 0x0F, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (int i = 0; i < 60; ++i) bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00});
  bytes.push_back(0x3B);
  return bytes;
}

TEST(ConvertGif, FourZeroFrameBombsStayUnderTheMemoryLimit) {
  if (kAddressSanitizer || kThreadSanitizer) GTEST_SKIP() << "peak memory means nothing under a sanitizer";
  TempFolder in, out;
  const Bytes bomb = ZeroFrameBomb();
  for (int i = 1; i <= 4; ++i) WriteBytes(in / ("bomb" + std::to_string(i) + ".gif"), bomb);
  // The frames of width 0 warn: only --lenient converts them.
  const std::vector<std::string> arguments = {"--lenient", "--to",           "bmp", "--include", "*.gif",    "-j",
                                              "4",         "--memory-limit", "1G",  "-o",        out.Path(), in.Path()};
  const ChildEnd end = WaitForChild(SpawnConvert(arguments));
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
  EXPECT_EQ(FilesIn(out.Path()).size(), 4u);
  EXPECT_LT(end.max_rss_kb, 1024 * 1024) << end.max_rss_kb << " KiB at the peak";
}

}  // namespace
}  // namespace mirelo
