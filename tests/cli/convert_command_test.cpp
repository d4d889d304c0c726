// The converter as scripts run it: a folder of good and damaged bitmaps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "platform/bitmap.h"
#include "platform/byte_writer.h"
#include "platform/stream.h"
#include "tests/cli/convert_runner.h"
#include "tests/support/jpeg_bytes.h"
#include "tests/support/reference_png.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using testing::kAddressSanitizer;
using testing::TempFolder;

using testing::ChildEnd;
using testing::CommandRun;
using testing::FilesIn;
using testing::InFolders;
using testing::RunConvert;
using testing::SpawnConvert;
using testing::WaitForChild;
using testing::WriteBitmap;
using testing::WriteBytes;

// A JPEG of 64 × 48 pixels of noise, cut after half of its bytes.
std::vector<uint8_t> HalfAJpeg() {
  // Noise compresses poorly, so picture data far outweighs the headers and a cut at half the
  // length falls inside the picture. A decoder then reads a valid size first and runs out of data
  // later.
  TBitmap bitmap(64, 48, TPixelFormat::pf24bit);
  // The fixed seed gives the same noise on every run, and so the same cut point for the same
  // encoder.
  std::mt19937 random(3);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64 * 3; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(random());
  const std::vector<uint8_t> whole = testing::EncodeJpeg(bitmap);
  return std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
}

// 1 KB of run-length-encoded bitmap claiming 20000 × 20000 pixels: 400 MB
// once decoded, and more to convert.
std::vector<uint8_t> RleBomb() {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  // File header, info header and a table of 256 four-byte entries: 14 + 40 + 1024 = 1078. With the
  // two data bytes at the end the file is 1080 bytes long, which is what the size field says.
  const uint32_t data_offset = 14 + 40 + 256 * 4;
  out.Text("BM");
  out.U32le(data_offset + 2);
  out.U32le(0);
  out.U32le(data_offset);
  out.U32le(40);
  out.U32le(20000);  // width
  out.U32le(20000);  // height
  out.U16le(1);      // planes
  out.U16le(8);      // bits
  out.U32le(1);      // RLE8
  // Five 32-bit fields left at zero. Zero colours used means the full 256 for an 8-bit bitmap, so
  // the table that follows has to be complete.
  out.Zeros(20);     // image size, resolutions, colours used and important
  out.Zeros(256 * 4);
  // In RLE8 a zero byte opens an escape and the 1 after it ends the bitmap. No pixel is ever set,
  // yet the header still asks for all 400 million.
  out.U8(0);
  out.U8(1);  // end of bitmap
  return bytes;
}

// Ends in a slash, so the tests append "g/..." or "b/..." directly.
const std::string kSuite = std::string(MIRELO_CORPORA) + "/bmpsuite/";

// Each hostile input fails on its own with a message that names it, leaves
// exactly the expected files in the output folder (no temporaries) and never
// blocks the run.
TEST(ConvertCommand, HostileInputs) {
  struct Case {
    const char* what;
    // Makes the inputs in `in`; returns the arguments after "-o OUT".
    std::function<std::string(const TempFolder& in)> make;
    // Goes before "-o OUT" on the command line, while what `make` returns goes after it.
    std::string options;
    int status;
    // Each is looked for anywhere in the output, preceded by "mirelo-convert: ". Text beyond the
    // listed messages does not fail a case.
    std::vector<std::string> messages;  // "IN" and "OUT" stand for the folders
    // Compared with the whole listing of the output folder, so a leftover temporary file fails the
    // case just as a missing output does.
    std::vector<std::string> outputs;
    // Shell text run ahead of the command, for limits that must hold for the converter but not for
    // the test process.
    std::string prefix = "";
  };
  // The message says that pictures with a width or height of 0 cannot be converted. The same text
  // is expected for all four output formats.
  const std::string kNoPixels = ": 幅または高さが 0 の画像は変換できません";
  auto zero_width = [](const TempFolder& in) {
    WriteBitmap(in / "flat.bmp", 0, 10);
    return in / "flat.bmp";
  };
  // clang-format off
  const Case cases[] = {
      {"zero width as JPEG", zero_width, "--to jpg", 1, {"IN/flat.bmp" + kNoPixels}, {}},
      {"zero width as PNG", zero_width, "--to png", 1, {"IN/flat.bmp" + kNoPixels}, {}},
      {"zero width as GIF", zero_width, "--to gif", 1, {"IN/flat.bmp" + kNoPixels}, {}},
      {"zero height as BMP",
       [](const TempFolder& in) {
         WriteBitmap(in / "flat.bmp", 10, 0);
         return in / "flat.bmp";
       },
       "--to bmp", 1, {"IN/flat.bmp" + kNoPixels}, {}},
      {"truncated JPEG",
       [](const TempFolder& in) {
         WriteBytes(in / "cut.jpg", HalfAJpeg());
         WriteBitmap(in / "fine.bmp", 8, 8);
         // The slash binds tighter than the plus: each path is built first, then the strings are
         // joined with a space into two arguments.
         return in / "cut.jpg" + " " + in / "fine.bmp";
       },
       "--to png", 1, {"IN/cut.jpg: the file ended early: the picture is incomplete"}, {"fine.png"}},
      {"FIFO",
       [](const TempFolder& in) {
         ::mkfifo((in / "pipe.bmp").c_str(), 0600);
         // Nobody opens the pipe for writing, so a plain blocking open for reading would hang the
         // run. The good bitmap comes after it on the command line and must still be converted.
         WriteBitmap(in / "fine.bmp", 8, 8);
         return in / "pipe.bmp" + " " + in / "fine.bmp";
       },
       "--to jpg", 1, {"IN/pipe.bmp: is a FIFO, not a regular file"}, {"fine.jpg"}},
      {"device", [](const TempFolder&) { return std::string("/dev/null"); }, "--to jpg", 1,
       {"/dev/null: is a character device, not a regular file"}, {}},
      {"two inputs with one output name",
       [](const TempFolder& in) {
         fs::create_directory(in / "a");
         fs::create_directory(in / "b");
         WriteBitmap(in / "a/same.bmp", 3, 2);
         WriteBitmap(in / "b/same.bmp", 5, 4);
         // Folder b is named first, so b/same.bmp keeps the output name although a sorts before
         // it. a/same.bmp is reached twice, once directly and once through its folder.
         return in / "b" + " " + in / "a/same.bmp" + " " + in / "a";
       },
       "--to jpg -j 2", 1,
       {"IN/a/same.bmp: has the same output name as IN/b/same.bmp (OUT/same.jpg), which is converted instead",
        "IN/a/same.bmp: has the same output name as IN/b/same.bmp"},
       {"same.jpg"}},
      {"255-byte output name",
       [](const TempFolder& in) {
         // 251 letters and ".bmp" make 255 bytes, the longest file name Linux allows, and ".png"
         // gives the same length. A temporary name formed by lengthening the output name would be
         // refused by the system.
         WriteBitmap(in / (std::string(251, 'n') + ".bmp"), 8, 8);
         return in / (std::string(251, 'n') + ".bmp");
       },
       "--to png", 0, {}, {std::string(251, 'n') + ".png"}},
      {"a picture larger than the memory limit",
       [](const TempFolder& in) {
         // The bitmap's claimed size, not its 1 KB on disk, has to count against the limit. The
         // small picture in the same folder fits and is still written.
         WriteBytes(in / "bomb.bmp", RleBomb());
         WriteBitmap(in / "fine.bmp", 8, 8);
         return in.Path();
       },
       "--to gif --memory-limit 64M", 1,
       {"IN/bomb.bmp: needs about 3.4 GiB of memory, more than the limit of 64 MiB (--memory-limit)"}, {"fine.gif"}},
      {"a folder without bitmaps",
       [](const TempFolder& in) {
         fs::create_directory(in / "empty");
         { std::ofstream(in / "empty/notes.txt") << "no pictures here"; }
         WriteBitmap(in / "fine.bmp", 8, 8);
         return in / "empty" + " " + in / "fine.bmp";
       },
       "--to jpg", 1, {"IN/empty: the folder holds no bitmaps (.bmp files)"}, {"fine.jpg"}},
      {"a write error",
       [](const TempFolder& in) {
         // Written by the test process before the shell lowers its file size limit, so only the
         // converter's output hits it. Ignoring XFSZ is inherited by the converter: the write then
         // fails with EFBIG, where the signal would otherwise kill the process before it could
         // report anything.
         WriteBitmap(in / "big.bmp", 100, 100);
         return in / "big.bmp";
       },
       "--to bmp", 1, {"IN/big.bmp: ファイル OUT/big.bmp に書き込めません (" + std::string(std::strerror(EFBIG)) + ")"},
       {}, "trap '' XFSZ; ulimit -f 8; "},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Fresh folders for each case, so the exact listing below cannot pick up files from an earlier
    // one.
    TempFolder in, out;
    const std::string inputs = c.make(in);
    const CommandRun run = RunConvert(c.options + " -o " + out.Path() + " " + inputs, c.prefix);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
    for (const std::string& message : c.messages) {
      const std::string line = "mirelo-convert: " + InFolders(message, in.Path(), out.Path());
      EXPECT_NE(run.output.find(line), std::string::npos) << c.what << "\n" << run.output;
    }
    EXPECT_EQ(FilesIn(out.Path()), c.outputs) << c.what << "\n" << run.output;
  }
}

// The widths tell the sources apart: 3 for a, 5 for b. With two jobs the finishing order could
// vary, hence several rounds; from the second on, the output file already exists and is replaced.
TEST(ConvertCommand, TheFirstOfTwoInputsWithOneOutputNameIsTheOneWritten) {
  TempFolder in, out;
  fs::create_directory(in / "a");
  fs::create_directory(in / "b");
  WriteBitmap(in / "a/same.bmp", 3, 2);
  WriteBitmap(in / "b/same.bmp", 5, 4);
  for (int round = 0; round < 3; ++round) {
    // The space that separates the two inputs is inside the first path's literal.
    const CommandRun run = RunConvert("--to bmp -j 2 -o " + out.Path() + " " + in / "a/same.bmp " + in / "b/same.bmp");
    EXPECT_EQ(run.status, 1) << run.output;
    TBitmap written;
    written.LoadFromFile(out / "same.bmp");
    EXPECT_EQ(written.Width(), 3);
  }
}

TEST(ConvertCommand, OutputFolderMustBeAFolder) {
  TempFolder folder;
  WriteBitmap(folder / "a.bmp", 4, 4);
  { std::ofstream(folder / "file") << "x"; }
  const CommandRun run = RunConvert("--to jpg -o " + folder / "file" + " " + folder / "a.bmp");
  // Status 2 means the run was refused as a whole; failures of single inputs give 1.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("the output folder " + folder / "file" + " is not a folder"), std::string::npos)
      << run.output;
}

TEST(ConvertCommand, AMemoryLimitKeepsPicturesOutOfFlightTogether) {
  if (kAddressSanitizer) GTEST_SKIP() << "peak memory means nothing under AddressSanitizer";
  TempFolder in;
  // By the figures below one picture takes 42 MB, so two need 84 MB: far under 4G, but over 60M.
  for (unsigned i = 1; i <= 2; ++i) WriteBitmap(in / ("noise" + std::to_string(i) + ".bmp"), 2000, 1500, i);
  // Each needs about 9 + 24 + 9 MB by the budget's reckoning: 60M holds one.
  // The bitmaps' rows are mapped from their files and cost no heap, so the
  // pictures are turned: the turned copy (12 MB each) is what they hold in
  // flight.
  std::vector<long> peaks;
  // The order matters: peaks[0] is the run with room for both pictures, peaks[1] the one that must
  // take them in turn.
  for (const char* limit : {"4G", "60M"}) {
    TempFolder out;
    // Started directly and waited for by its pid, which yields the peak memory of this one
    // process.
    const pid_t child = SpawnConvert(
        {"--to", "jpg", "--rotate", "90", "-j", "2", "--memory-limit", limit, "-o", out.Path(), in.Path()});
    const ChildEnd end = WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << limit;
    EXPECT_EQ(FilesIn(out.Path()), (std::vector<std::string>{"noise1.jpg", "noise2.jpg"})) << limit;
    peaks.push_back(end.max_rss_kb);
  }
  // One picture in flight instead of two: about one turned copy (12 MB)
  // and its JPEG less.
  EXPECT_LT(peaks[1], peaks[0] - 5 * 1024) << peaks[0] << " KB at most together, " << peaks[1] << " KB one by one";
}

TEST(ConvertCommand, ReportsDamagedFilesAndConvertsTheRest) {
  TempFolder in, out;
  for (const char* good : {"pal8.bmp", "rgb24.bmp", "rgb16-565.bmp", "pal1.bmp"})
    fs::copy_file(kSuite + "g/" + good, in / good);
  fs::copy_file(kSuite + "b/shortfile.bmp", in / "short.bmp");
  // The upper-case extension must be recognised too: the file has to be picked up from the folder
  // and reported as damaged, not skipped.
  fs::copy_file(kSuite + "b/badrle.bmp", in / "UPPER.BMP");
  { std::ofstream(in / "notes.txt") << "not a picture"; }

  const CommandRun run = RunConvert("--to jpg -j 2 -o " + out.Path() + " " + in.Path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(in / "short.bmp" + ": ビットマップイメージが不正です"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(in / "UPPER.BMP" + ": ビットマップイメージが不正です"), std::string::npos) << run.output;
  // Files of other kinds in a folder are passed over without a message.
  EXPECT_EQ(run.output.find("notes.txt"), std::string::npos);
  for (const char* written : {"pal8.jpg", "rgb24.jpg", "rgb16-565.jpg", "pal1.jpg"})
    EXPECT_GT(fs::file_size(out / written), 100u) << written;
  EXPECT_FALSE(fs::exists(out / "short.jpg"));
  EXPECT_FALSE(fs::exists(out / "UPPER.jpg"));
}

TEST(ConvertCommand, SucceedsOnlyWhenEveryFileWasWritten) {
  TempFolder out;
  // One run mixes a run-length-encoded bitmap and a JPEG; with both converted the status must be
  // 0.
  const CommandRun run = RunConvert("--to bmp -o " + out.Path() + " " + kSuite + "g/pal4rle.bmp " +
                                    std::string(MIRELO_CORPORA) + "/jpeg/testorig.jpg");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(out / "pal4rle.bmp"));
  EXPECT_TRUE(fs::exists(out / "testorig.bmp"));
}

TEST(ConvertCommand, WritesPngAndGifUnderTheSourceName) {
  TempFolder in, out;
  fs::copy_file(kSuite + "g/rgb24.bmp", in / "photo.BMP");
  for (const char* kind : {"png", "gif"}) {
    const CommandRun run = RunConvert(std::string("--to ") + kind + " -o " + out.Path() + " " + in / "photo.BMP");
    EXPECT_EQ(run.status, 0) << run.output;
    const auto bytes = ReadWholeFile(out / (std::string("photo.") + kind));
    ASSERT_GT(bytes.size(), 8u);
    // The second byte tells the formats apart: a PNG starts with 0x89 and "PNG", a GIF with "GIF".
    // The length check above keeps the index in range.
    EXPECT_EQ(bytes[1], kind[0] == 'p' ? 'P' : 'I');
  }
}

TEST(ConvertCommand, ReadsGifInputAsFrameZeroWithoutTransparency) {
  TempFolder in, out;
  const std::string gifs = std::string(MIRELO_CORPORA) + "/gif/";
  fs::copy_file(gifs + "image-gif/samples/sample_1.gif", in / "sample.gif");
  fs::copy_file(gifs + "pillow/transparent.gif", in / "clear.GIF");
  // Two stray bytes move the signature to offset 2. The reader must reject the file instead of
  // searching ahead for the signature.
  std::vector<uint8_t> shifted = {'a', 'b'};
  const auto whole = ReadWholeFile(in / "sample.gif");
  shifted.insert(shifted.end(), whole.begin(), whole.end());
  WriteBytes(in / "shifted.gif", shifted);

  const CommandRun run =
      RunConvert("--to png -o " + out.Path() + " " + in / "sample.gif " + in / "clear.GIF " + in / "shifted.gif");
  // The shifted file alone causes the status 1; the two good ones are still converted and checked
  // below.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(in / "shifted.gif" + ": Invalid GIF signature"), std::string::npos) << run.output;
  struct Want {
    const char* file;
    uint32_t width, height;
  };
  for (const Want& want : {Want{"sample.png", 10, 10}, Want{"clear.png", 200, 150}}) {
    SCOPED_TRACE(want.file);
    const testing::LibpngRows png =
        testing::DecodeWithLibpng(ReadWholeFile(out / want.file), testing::LibpngSamples::kExpanded);
    EXPECT_EQ(png.width, want.width);
    EXPECT_EQ(png.height, want.height);
    EXPECT_EQ(png.channels, 3) << "drawn opaque";
  }
  // The walkthrough's picture: five red pixels, then five blue ones.
  const testing::LibpngRows sample =
      testing::DecodeWithLibpng(ReadWholeFile(out / "sample.png"), testing::LibpngSamples::kExpanded);
  EXPECT_EQ(std::vector<uint8_t>(sample.Row(0), sample.Row(0) + 3), (std::vector<uint8_t>{255, 0, 0}));
  // Byte 27 is 9 × 3, the start of the tenth and last pixel of the row.
  EXPECT_EQ(std::vector<uint8_t>(sample.Row(0) + 27, sample.Row(0) + 30), (std::vector<uint8_t>{0, 0, 255}));
}

TEST(ConvertCommand, RefusesAMissingOutputFolderAndReplacingItsInput) {
  TempFolder folder;
  // The folder must not be created on the user's behalf, which the next check confirms.
  EXPECT_EQ(RunConvert("--to jpg -o " + folder / "missing" + " " + kSuite + "g/pal8.bmp").status, 2);
  EXPECT_FALSE(fs::exists(folder / "missing"));

  fs::copy_file(kSuite + "g/pal8.bmp", folder / "self.bmp");
  const auto before = ReadWholeFile(folder / "self.bmp");
  // Same folder, same name and same format make the output path equal the input path. The bytes
  // saved beforehand show that the refusal comes before anything is written.
  const CommandRun run = RunConvert("--to bmp -o " + folder.Path() + " " + folder / "self.bmp");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("would replace its own input"), std::string::npos) << run.output;
  EXPECT_EQ(ReadWholeFile(folder / "self.bmp"), before);
}

TEST(ConvertCommand, WritesTheSameBytesWhatEverTheNumberOfJobs) {
  TempFolder one, two;
  const std::string inputs = kSuite + "g";
  ASSERT_EQ(RunConvert("--to jpg --rotate 90 -j 1 -o " + one.Path() + " " + inputs).status, 0);
  ASSERT_EQ(RunConvert("--to jpg --rotate 90 -j 2 -o " + two.Path() + " " + inputs).status, 0);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(one.Path())) {
    ++files;
    EXPECT_EQ(ReadWholeFile(entry.path().string()), ReadWholeFile(two / entry.path().filename().string()));
  }
  // Pins the number of files compared, so that an empty output folder cannot pass with a loop that
  // checked nothing.
  EXPECT_EQ(files, 27u);
}

}  // namespace
}  // namespace mirelo
