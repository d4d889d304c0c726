// What a script must be able to trust: a damaged picture never passes as
// converted, no input is ever lost, no file is left half written however the
// converter ends, and the memory limit holds for every file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "cli/signals.h"
#include "core/temporary_files.h"
#include "platform/bitmap.h"
#include "platform/byte_writer.h"
#include "platform/stream.h"
#include "tests/cli/convert_runner.h"
#include "tests/png/png_test_support.h"
#include "tests/support/jpeg_bytes.h"
#include "tests/support/reference_png.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using testing::CommandRun;
using testing::FilesIn;
using testing::InFolders;
using testing::kLenient;
using testing::PngFile;
using testing::RunConvert;
using testing::TempFolder;
using testing::WriteBitmap;
using testing::WriteBytes;

// A JPEG of 64 × 48 pixels of noise.
std::vector<uint8_t> NoiseJpeg() {
  TBitmap bitmap(64, 48, TPixelFormat::pf24bit);
  std::mt19937 random(3);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64 * 3; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(random());
  return testing::EncodeJpeg(bitmap);
}

// Where the entropy-coded data of a baseline JPEG starts: after the start
// of scan segment.
size_t ScanDataStart(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
  ADD_FAILURE() << "no start of scan";
  return jpeg.size();
}

// Cut inside the scan data and closed with an end-of-image marker, as a
// program that stopped writing and tidied up would leave it.
std::vector<uint8_t> JpegCutButClosed() {
  std::vector<uint8_t> jpeg = NoiseJpeg();
  jpeg.resize(ScanDataStart(jpeg) + (jpeg.size() - ScanDataStart(jpeg)) / 2);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// Eight bytes of the scan data replaced by stuffed 0xFF bytes: sixteen one
// bits in a row are no Huffman code of the standard tables.
std::vector<uint8_t> JpegWithCorruptData() {
  std::vector<uint8_t> jpeg = NoiseJpeg();
  const size_t middle = ScanDataStart(jpeg) + (jpeg.size() - ScanDataStart(jpeg)) / 2;
  for (size_t i = 0; i < 8; i += 2) {
    jpeg[middle + i] = 0xFF;
    jpeg[middle + i + 1] = 0x00;
  }
  return jpeg;
}

// A JPEG of 20000 × 15000 pixels (900 MB once decoded) whose frame header
// follows 333 KB of application segments, with only a sliver of scan data.
std::vector<uint8_t> JpegBehindMetadata() {
  std::vector<uint8_t> bytes = {0xFF, 0xD8};
  ByteWriter out(bytes);
  for (int i = 0; i < 5; ++i) {  // APP1 segments of 65535 bytes each
    out.U8(0xFF);
    out.U8(0xE1);
    out.U16be(65535);
    out.Zeros(65533);
  }
  const std::vector<uint8_t> small = NoiseJpeg();
  // The small file's tables and frame, with its size made large.
  for (size_t i = 2; i + 8 < small.size(); ++i) {
    if (small[i] == 0xFF && small[i + 1] == 0xC0) {
      std::vector<uint8_t> rest(small.begin() + static_cast<std::ptrdiff_t>(i), small.end());
      rest[5] = 15000 >> 8;
      rest[6] = 15000 & 0xFF;
      rest[7] = 20000 >> 8;
      rest[8] = 20000 & 0xFF;
      // Tables before the frame header come along too.
      bytes.insert(bytes.end(), small.begin() + 2, small.begin() + static_cast<std::ptrdiff_t>(i));
      bytes.insert(bytes.end(), rest.begin(), rest.end());
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}

// A 4 × 4 PNG of colour type 2 whose rows come from `rows` (filter byte and
// 12 sample bytes each), or colour type 3 with an optional palette.
std::vector<uint8_t> RgbPng(uint32_t height, const std::vector<uint8_t>& rows) {
  return PngFile().Header(4, height, 8, 2).Rows(rows).End().bytes;
}
std::vector<uint8_t> Rows(int count, uint8_t filter) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < count; ++y) {
    rows.push_back(filter);
    for (int x = 0; x < 12; ++x) rows.push_back(static_cast<uint8_t>(x * 20 + y));
  }
  return rows;
}

// Runs the converter as another user (nobody) where the test runs as root,
// who would pass every permission check.
std::string AsAnotherUser() { return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

// For a converter run as nobody.
void OpenToAll(const std::string& path) { fs::permissions(path, fs::perms::all); }

const std::string kEndedEarly = "the file ended early: the picture is incomplete";
// One row per way a script could be misled: each damaged picture fails with
// its reason and nothing is written (and converts, reported, under
// --lenient); no input of the run is replaced; every path left out is named.
TEST(ConvertTrust, DamagedInputsAndLostFiles) {
  struct Case {
    const char* what;
    // Makes the inputs; returns the arguments after "-o OUT".
    std::function<std::string(const TempFolder& in, const TempFolder& out)> make;
    std::string options;
    int status;
    std::vector<std::string> messages;  // "IN/" and "OUT/" stand for the folders
    std::vector<std::string> outputs;   // the files in OUT afterwards
    // What else must hold afterwards.
    std::function<void(const TempFolder& in, const TempFolder& out)> check = nullptr;
    std::string prefix = "";   // shell commands before the converter
    std::string wrapper = "";  // runs the converter ("IN/" and "OUT/" stand for the folders)
    std::string needs = "";    // a shell command that must succeed for the row to run
  };
  auto jpeg = [](const std::vector<uint8_t>& bytes) {
    return [bytes](const TempFolder& in, const TempFolder&) {
      WriteBytes(in / "damaged.jpg", bytes);
      WriteBitmap(in / "fine.bmp", 8, 8);
      return in / "damaged.jpg" + " " + in / "fine.bmp";
    };
  };
  auto png = [](const std::vector<uint8_t>& bytes) {
    return [bytes](const TempFolder& in, const TempFolder&) {
      WriteBytes(in / "damaged.png", bytes);
      WriteBitmap(in / "fine.bmp", 8, 8);
      return in / "damaged.png" + " " + in / "fine.bmp";
    };
  };
  const std::string kRowsMissing = "IN/damaged.png: the image data ends after 2 of 4 rows: the picture is incomplete";
  const std::string kNoRows = "IN/damaged.png: the image data ends after 0 of 10000 rows: the picture is incomplete";
  const std::string kFilter9 =
      "IN/damaged.png: row 0 has filter type 9, which PNG does not define (taken as no filter)";
  const std::string kNoPalette =
      "IN/damaged.png: the palette picture has no palette (PLTE chunk): its colours are made up";
  const std::vector<uint8_t> short_png = RgbPng(4, Rows(2, 0));
  const std::vector<uint8_t> empty_png = PngFile().Header(10000, 10000, 8, 0).Rows({}).End().bytes;
  const std::vector<uint8_t> filter9_png = RgbPng(4, Rows(4, 9));
  const std::vector<uint8_t> no_palette_png =
      PngFile().Header(4, 4, 8, 3).Rows(std::vector<uint8_t>(4 * 5, 1)).End().bytes;
  const std::vector<uint8_t> photo = NoiseJpeg();

  // clang-format off
  const Case cases[] = {
      // Nothing lost.
      {"an output that would replace another input of the run",
       [&](const TempFolder&, const TempFolder& out) {
         WriteBitmap(out / "a.bmp", 8, 8);
         WriteBytes(out / "a.jpg", photo);
         return "--include '*' " + out.Path();
       },
       "--to jpg", 1,
       {"OUT/a.bmp: its output OUT/a.jpg would replace another input of this run, OUT/a.jpg, which is left as it is",
        "OUT/a.jpg: would replace its own input file OUT/a.jpg"},
       {"a.bmp", "a.jpg"},
       [&](const TempFolder&, const TempFolder& out) { EXPECT_EQ(ReadWholeFile(out / "a.jpg"), photo); }},
      {"an output that would replace an input named through a hard link",
       [](const TempFolder& in, const TempFolder& out) {
         WriteBitmap(in / "a.bmp", 8, 8);
         WriteBitmap(in / "photo.bmp", 6, 6);
         fs::create_hard_link(in / "photo.bmp", out / "a.jpg");
         return in / "a.bmp" + " " + in / "photo.bmp";
       },
       "--to jpg", 1, {"IN/a.bmp: its output OUT/a.jpg would replace another input of this run, IN/photo.bmp"},
       {"a.jpg", "photo.jpg"},
       [](const TempFolder& in, const TempFolder& out) {
         EXPECT_EQ(ReadWholeFile(out / "a.jpg"), ReadWholeFile(in / "photo.bmp"));
       }},
      {"replacing a set-user-id file keeps the permission bits only",
       [](const TempFolder& in, const TempFolder& out) {
         WriteBitmap(in / "tool.bmp", 8, 8);
         WriteBytes(out / "tool.jpg", {1, 2, 3});
         ::chmod((out / "tool.jpg").c_str(), 06751);
         return in / "tool.bmp";
       },
       "--to jpg", 0, {}, {"tool.jpg"},
       [](const TempFolder&, const TempFolder& out) {
         struct stat info {};
         ASSERT_EQ(::stat((out / "tool.jpg").c_str(), &info), 0);
         EXPECT_EQ(info.st_mode & 07777, 0751u);
         EXPECT_GT(info.st_size, 3);
       }},

      // No failure reported as success.
      {"JPEG cut short but closed with an end-of-image marker", jpeg(JpegCutButClosed()), "--to png", 1,
       {"IN/damaged.jpg: Corrupt JPEG data: premature end of data segment"}, {"fine.png"}},
      {"... under --lenient", jpeg(JpegCutButClosed()), "--to png --lenient", 0,
       {"IN/damaged.jpg: Corrupt JPEG data: premature end of data segment" + kLenient}, {"damaged.png", "fine.png"}},
      {"JPEG with corrupt entropy-coded data", jpeg(JpegWithCorruptData()), "--to png", 1,
       {"IN/damaged.jpg: Corrupt JPEG data: "}, {"fine.png"}},
      {"... under --lenient, told even with -q", jpeg(JpegWithCorruptData()), "--to png --lenient -q", 0,
       {"IN/damaged.jpg: Corrupt JPEG data: "}, {"damaged.png", "fine.png"}},
      {"JPEG that ends early, as the window still shows it",
       jpeg(std::vector<uint8_t>(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(photo.size() / 2))),
       "--to png --lenient", 0, {"IN/damaged.jpg: " + kEndedEarly + kLenient, "2 of 2 files converted (1 with warnings)"},
       {"damaged.png", "fine.png"}},
      {"not a JPEG: libjpeg's text beside the number",
       [](const TempFolder& in, const TempFolder&) {
         WriteBytes(in / "text.jpg", {'h', 'e', 'l', 'l', 'o'});
         return in / "text.jpg";
       },
       "--to png --lenient", 1, {"IN/text.jpg: JPEG エラー #53 (Not a JPEG file: starts with 0x68 0x65)"}, {}},
      {"PNG with fewer rows than its header promises", png(short_png), "--to bmp", 1, {kRowsMissing}, {"fine.bmp"}},
      {"... under --lenient", png(short_png), "--to bmp --lenient", 0, {kRowsMissing + kLenient},
       {"damaged.bmp", "fine.bmp"}},
      {"PNG of 10000 × 10000 pixels with an empty zlib stream", png(empty_png), "--to bmp", 1, {kNoRows},
       {"fine.bmp"}},
      {"PNG with a row of filter type 9", png(filter9_png), "--to bmp", 1, {kFilter9}, {"fine.bmp"}},
      {"... under --lenient", png(filter9_png), "--to bmp --lenient", 0, {kFilter9 + kLenient},
       {"damaged.bmp", "fine.bmp"}},
      {"PNG of colour type 3 without a palette", png(no_palette_png), "--to bmp", 1, {kNoPalette}, {"fine.bmp"}},
      {"... under --lenient", png(no_palette_png), "--to bmp --lenient", 0, {kNoPalette + kLenient},
       {"damaged.bmp", "fine.bmp"}},
      {"--lenient does not pass a failure off as success",
       [&](const TempFolder& in, const TempFolder&) {
         WriteBytes(in / "damaged.png", no_palette_png);
         return in / "damaged.png" + " " + in / "missing.bmp";
       },
       "--to bmp --lenient", 1,
       {"IN/missing.bmp: ファイル IN/missing.bmp は開けません (No such file or directory)",
        "1 of 2 files converted (1 with warnings), some failed"},
       {"damaged.bmp"}},
      {"a FIFO as --palette is refused at once",
       [](const TempFolder& in, const TempFolder&) {
         ::mkfifo((in / "palette.bmp").c_str(), 0600);
         WriteBitmap(in / "fine.bmp", 8, 8);
         return in / "fine.bmp";
       },
       "--to gif --reduce palette --palette IN/palette.bmp", 2, {"--palette IN/palette.bmp: is a FIFO, not a regular file"},
       {}},
      {"a damaged --palette picture is refused",
       [&](const TempFolder& in, const TempFolder&) {
         WriteBytes(in / "palette.png", no_palette_png);
         WriteBitmap(in / "fine.bmp", 8, 8);
         return in / "fine.bmp";
       },
       "--to gif --reduce palette --palette IN/palette.png", 2,
       {"--palette IN/palette.png: the palette picture has no palette (PLTE chunk): its colours are made up"}, {}},

      // Every failure with the system's reason, every path left out named.
      {"an output name taken by a folder",
       [](const TempFolder& in, const TempFolder& out) {
         WriteBitmap(in / "x.bmp", 8, 8);
         fs::create_directory(out / "x.jpg");
         return in / "x.bmp";
       },
       "--to jpg", 1, {"IN/x.bmp: ファイル OUT/x.jpg を作成できません (Is a directory)"}, {"x.jpg"}},
      {"an output folder that may not be written",
       [](const TempFolder& in, const TempFolder& out) {
         WriteBitmap(in / "x.bmp", 8, 8);
         // Readable by everyone, writable by no one but root.
         fs::permissions(out.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return in / "x.bmp";
       },
       "--to jpg", 1, {"IN/x.bmp: ファイル OUT/x.jpg を作成できません (Permission denied)"}, {}, nullptr, "",
       AsAnotherUser()},
      {"an output folder on a read-only file system",
       [](const TempFolder& in, const TempFolder&) {
         WriteBitmap(in / "x.bmp", 8, 8);
         return in / "x.bmp";
       },
       "--to jpg", 1, {"IN/x.bmp: ファイル OUT/x.jpg を作成できません (Read-only file system)"}, {}, nullptr, "",
       // OUT mounted read-only in a mount namespace of the converter's own.
       "unshare -m --propagation private sh -c "
       "'mount --bind OUT/ OUT/ && mount -o remount,bind,ro OUT/ OUT/ && exec \"$@\"' sh ",
       "unshare -m true"},
      {"a path too long for the system, deep in the tree",
       [](const TempFolder& in, const TempFolder&) {
         // Folders of 200-letter names down to a path of about 3900 bytes,
         // made through descriptors, then a file whose whole path passes
         // the system's limit of 4096 bytes and one that does not.
         int folder = ::open(in.Path().c_str(), O_RDONLY | O_DIRECTORY);
         const std::string name(200, 'd');
         for (size_t length = in.Path().size(); length < 3900; length += name.size() + 1) {
           ::mkdirat(folder, name.c_str(), 0755);
           const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
           ::close(folder);
           folder = inner;
         }
         TBitmap bitmap(4, 4, TPixelFormat::pf24bit);
         TMemoryStream stream;
         bitmap.SaveToStream(stream);
         for (const std::string& file : {std::string(250, 'f') + ".bmp", std::string("ok.bmp")}) {
           const int fd = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT, 0644);
           EXPECT_EQ(::write(fd, stream.Memory(), stream.Bytes().size()), static_cast<ssize_t>(stream.Bytes().size()));
           ::close(fd);
         }
         ::close(folder);
         return "-r " + in.Path();
       },
       "--to jpg", 1, {"f.bmp: File name too long (left out)"}, {std::string(200, 'd')}},
      {"a folder that lists its names but does not let them be examined",
       [](const TempFolder& in, const TempFolder& out) {
         fs::create_directory(in / "listed");
         WriteBitmap(in / "listed/hidden.bmp", 8, 8);
         WriteBitmap(in / "fine.bmp", 8, 8);
         OpenToAll(out.Path());
         fs::permissions(in / "listed", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return "-r " + in.Path();
       },
       "--to jpg", 1, {"IN/listed/hidden.bmp: Permission denied (left out)"}, {"fine.jpg"},
       nullptr, "", AsAnotherUser()},

      // The memory limit holds.
      {"a JPEG whose frame header follows 333 KB of metadata, in a file that cannot be mapped",
       [](const TempFolder& in, const TempFolder&) {
         WriteBytes(in / "big.jpg", JpegBehindMetadata());
         return in / "big.jpg";
       },
       "--to png --memory-limit 512M", 1,
       {"IN/big.jpg: needs about ", " of memory, more than the limit of 512 MiB (--memory-limit)"}, {}, nullptr,
       // Open for writing (by the converter itself): no read lease, so no
       // mapping, and the header is found by reading the file.
       "exec 3>>IN/big.jpg; "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.needs.empty() && std::system((c.needs + " 2>/dev/null").c_str()) != 0) {
      std::printf("skipped, for want of '%s': %s\n", c.needs.c_str(), c.what);
      continue;
    }
    TempFolder in, out;
    const std::string inputs = c.make(in, out);
    const std::string options = InFolders(c.options, in.Path(), out.Path());
    const CommandRun run =
        RunConvert(options + " -o " + out.Path() + " " + inputs, InFolders(c.prefix, in.Path(), out.Path()), "",
                   InFolders(c.wrapper, in.Path(), out.Path()));
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
    for (const std::string& message : c.messages) {
      const std::string line = InFolders(message, in.Path(), out.Path());
      EXPECT_NE(run.output.find(line), std::string::npos) << c.what << "\n" << line << "\n" << run.output;
    }
    EXPECT_EQ(FilesIn(out.Path()), c.outputs) << c.what << "\n" << run.output;
    if (c.check) c.check(in, out);
  }
}

// Whether the folder's file system makes unnamed files (O_TMPFILE), which no
// end of the process can leave behind.
bool UnnamedFilesWork(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Whether the process has a file open in the folder (named or not yet).
bool WritingInto(pid_t pid, const std::string& folder) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    const std::string target = fs::read_symlink(fd.path(), unreadable).string();
    if (target.rfind(folder + "/", 0) == 0) return true;
  }
  return false;
}

// Every file in the folder is a whole PNG of the inputs' size.
void ExpectOnlyWholePictures(const std::string& folder, const std::string& what) {
  EXPECT_EQ(testing::Temporaries(folder), std::vector<std::string>{}) << what;
  for (const std::string& name : FilesIn(folder)) {
    try {
      const testing::LibpngRows png =
          testing::DecodeWithLibpng(ReadWholeFile(folder + "/" + name), testing::LibpngSamples::kExpanded);
      EXPECT_EQ(png.width, 1600u) << what << ": " << name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << name << " is no whole picture: " << e.what();
    }
  }
}

void WriteNoise(const TempFolder& in, unsigned count) {
  for (unsigned i = 1; i <= count; ++i) WriteBitmap(in / ("noise" + std::to_string(i) + ".bmp"), 1600, 1600, i);
}

// Signalled while it writes, the converter ends by that signal and leaves
// no temporary and no partial file: those it was writing are unnamed (or,
// where the file system cannot, removed before it ends), and SIGKILL, which
// nothing can catch, leaves nothing only because of that.
TEST(ConvertTrust, NothingIsLeftHalfWrittenHoweverTheConverterEnds) {
  TempFolder in;
  WriteNoise(in, 3);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGKILL}) {
    TempFolder out;
    if (signal_number == SIGKILL && !UnnamedFilesWork(out.Path())) {
      ADD_FAILURE() << "no unnamed files in " << out.Path() << ": SIGKILL would leave one behind";
      continue;
    }
    const pid_t child = testing::SpawnConvert({"--to", "png", "-j", "2", "-o", out.Path(), in.Path()});
    ASSERT_GT(child, 0);
    // A bounded wait for the first output being written, not a time limit.
    for (int tries = 0; tries < 30000 && !WritingInto(child, out.Path()); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(child, signal_number);
    const testing::ChildEnd end = testing::WaitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == signal_number)
        << strsignal(signal_number) << ": status " << end.status;
    ExpectOnlyWholePictures(out.Path(), strsignal(signal_number));
  }
}

// The ways a script meets SIGPIPE and SIGXFSZ: its reader goes away
// (`mirelo-convert -v … | head -c 1`), or an output passes `ulimit -f`.
TEST(ConvertTrust, ABrokenPipeOrAFileSizeLimitEndsTheRunByItsSignal) {
  TempFolder in;
  WriteNoise(in, 4);
  {
    TempFolder out;
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = testing::SpawnConvert({"-v", "-j", "2", "--to", "png", "-o", out.Path(), in.Path()}, [&] {
      ::dup2(pipe_ends[1], STDOUT_FILENO);
      ::close(pipe_ends[0]);
    });
    ::close(pipe_ends[1]);
    char first = 0;
    EXPECT_EQ(::read(pipe_ends[0], &first, 1), 1);
    ::close(pipe_ends[0]);
    const testing::ChildEnd end = testing::WaitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGPIPE) << "status " << end.status;
    ExpectOnlyWholePictures(out.Path(), "| head -c 1");
    EXPECT_FALSE(FilesIn(out.Path()).empty()) << "the line read was for a file written";
  }
  {
    TempFolder out;
    const pid_t child = testing::SpawnConvert({"-j", "2", "--to", "png", "-o", out.Path(), in.Path()}, [] {
      const struct rlimit limit { 256 * 1024, 256 * 1024 };
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    const testing::ChildEnd end = testing::WaitForChild(child);
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGXFSZ) << "status " << end.status;
    EXPECT_EQ(FilesIn(out.Path()), std::vector<std::string>{}) << "every output passes the limit";
  }
}

// Where a file system cannot make unnamed files, outputs are written under
// temporary names; each of the signals removes them before the process ends
// by it, SIGPIPE and SIGXFSZ included, which come to the thread that wrote.
TEST(ConvertTrust, NamedTemporariesGoOnEveryEndingSignal) {
  struct Ending {
    int signal_number;
    std::function<void()> cause;  // run in the child after the temporary exists
  };
  const Ending endings[] = {
      {SIGINT, [] { ::kill(::getpid(), SIGINT); }},
      {SIGTERM, [] { ::kill(::getpid(), SIGTERM); }},
      {SIGHUP, [] { ::kill(::getpid(), SIGHUP); }},
      {SIGPIPE,
       [] {
         int ends[2];
         if (::pipe(ends) != 0) return;
         ::close(ends[0]);
         (void)::write(ends[1], "x", 1);
       }},
      {SIGXFSZ,
       [] {
         const struct rlimit limit { 1, 1 };
         ::setrlimit(RLIMIT_FSIZE, &limit);
         std::string path;
         const int fd = CreateTemporaryFile(".", path);
         // The first write stops at the limit; the next one passes it.
         (void)::write(fd, "xy", 2);
         (void)::write(fd, "z", 1);
       }},
  };
  for (const Ending& ending : endings) {
    TempFolder folder;
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(30);  // a child the signal did not end shows as SIGALRM
      if (::chdir(folder.Path().c_str()) != 0) ::_exit(1);
      cli::RemoveTemporariesOnSignals();
      std::string path;
      if (CreateTemporaryFile(".", path) < 0) ::_exit(1);
      ending.cause();
      for (;;) ::pause();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal_number)
        << strsignal(ending.signal_number) << ": status " << status;
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{}) << strsignal(ending.signal_number);
  }
}

}  // namespace
}  // namespace mirelo
