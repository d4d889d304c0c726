// Single-file conversion: names, the output file's life cycle, and the JPEG
// routine end to end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/conversion.h"
#include "core/formats.h"
#include "core/temporary_files.h"
#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tests/support/reference_png.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Checks naming helpers as plain functions, then runs whole conversions through a fixture. A
// fixture test loads a corpus bitmap into the source picture, converts it into a temporary folder
// and reads the result back as a picture or as raw bytes. The converters report through their
// return value, the `written` path and typed exceptions, so a failure test checks all that is left
// behind: the folder's listing, the earlier file's content and the scratch picture. The image
// formats are registered before each fixture test and unregistered after it.
TEST(OutputNames, ReplaceTheExtensionFromTheLastDot) {
  struct Case {
    const char* source;
    int32_t kind;
    const char* want;
  };
  // Only a dot in the bare name counts: "/in/dir.x/pic.bmp" loses its folder first and becomes
  // "pic.jpg", and "a.b.bmp" keeps its inner dot. The kinds 7 and -1 belong to no format and fall
  // back to "jpg".
  const Case cases[] = {
      {"photo.BMP", kConvKindJpeg, "photo.jpg"},
      {"photo.BMP", kConvKindPng, "photo.png"},
      {"photo.BMP", kConvKindGif, "photo.gif"},
      {"a.b.bmp", kConvKindJpeg, "a.b.jpg"},
      {"noext", kConvKindPng, "noext.png"},
      {"/in/dir.x/pic.bmp", kConvKindJpeg, "pic.jpg"},
      {"photo.bmp", 7, "photo.jpg"},
      {"photo.bmp", -1, "photo.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputFileName(c.source, OutputExtension(c.kind)), c.want) << c.source;
  EXPECT_EQ(JoinPath("/out", "a.jpg"), "/out/a.jpg");
  // The root already ends in a slash, so joining must not produce "//a.jpg".
  EXPECT_EQ(JoinPath("/", "a.jpg"), "/a.jpg");
}

// The flags stand for 90, 180 and 270 degrees in that order, and the last one set decides: (true,
// true, false) gives 180. With none set the angle is 0.
TEST(OutputNames, TheLaterRotationButtonWins) {
  EXPECT_EQ(RotationAngle(false, false, false), 0);
  EXPECT_EQ(RotationAngle(true, false, false), 90);
  EXPECT_EQ(RotationAngle(true, true, false), 180);
  EXPECT_EQ(RotationAngle(true, false, true), 270);
  EXPECT_EQ(RotationAngle(false, true, true), 270);
}

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override { RegisterImageFormats(); }
  void TearDown() override { UnregisterImageFormats(); }

  // The angle and grayscale fields keep their defaults, so a test that needs them sets them on the
  // returned value. The kind matters to ConvertByKind; the tests that call one routine directly
  // have already chosen the format.
  ConversionSettings Settings(int32_t kind = kConvKindJpeg) {
    ConversionSettings settings;
    settings.conv_kind = kind;
    settings.output_folder = out_.Path();
    return settings;
  }
  void LoadSource(const std::string& corpus_file) {
    source_.LoadFromFile(std::string(MIRELO_CORPORA) + "/" + corpus_file);
  }
  ConversionPanes Panes() { return ConversionPanes{source_, scratch_}; }
  // Directory iteration has no defined order, hence the sort. Listing every entry, not just the
  // expected one, makes a leftover temporary file fail the comparison.
  std::vector<std::string> FilesInOutput() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder out_;
  TPicture source_;
  TPicture scratch_;
};

TEST_F(Conversion, WritesTheSourcePaneUnderTheNewName) {
  LoadSource("bmpsuite/g/rgb24.bmp");
  std::string written = "untouched";
  // An empty source name is no error: the call returns false and leaves `written` as it was.
  EXPECT_FALSE(ConvertByKind(Panes(), "", Settings(), written));
  EXPECT_EQ(written, "untouched");

  ASSERT_TRUE(ConvertByKind(Panes(), "photo.BMP", Settings(), written));
  EXPECT_EQ(written, out_ / "photo.jpg");
  TJPEGImage jpeg;
  jpeg.LoadFromFile(written);
  EXPECT_EQ(jpeg.Width(), 127);
  EXPECT_EQ(jpeg.Height(), 64);
  EXPECT_EQ(scratch_.Graphic(), nullptr);
  EXPECT_EQ(FilesInOutput(), std::vector<std::string>{"photo.jpg"});
}

TEST_F(Conversion, PngKeepsEveryColourOfTheSourcePane) {
  LoadSource("bmpsuite/g/pal8.bmp");
  std::string written;
  ASSERT_TRUE(ConvertByKind(Panes(), "photo.BMP", Settings(kConvKindPng), written));
  EXPECT_EQ(written, out_ / "photo.png");
  // Decoding with libpng keeps the check independent of the program's own PNG code. PNG is
  // lossless, so each pixel has to match exactly, unlike in the JPEG tests, which compare only
  // sizes or whole files.
  const testing::RgbaImage decoded = testing::ReadPngWithLibpng(written);
  const TBitmap& source = source_.Bitmap();
  ASSERT_EQ(decoded.width, source.Width());
  ASSERT_EQ(decoded.height, source.Height());
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      const uint8_t* p = decoded.Pixel(x, y);
      ASSERT_EQ(RGB(p[0], p[1], p[2]), source.GetPixel(x, y)) << x << "," << y;
    }
}

TEST_F(Conversion, GifFromATrueColourSourceUsesTheColourCube) {
  LoadSource("bmpsuite/g/rgb24.bmp");
  std::string written;
  ASSERT_TRUE(ConvertByKind(Panes(), "photo.BMP", Settings(kConvKindGif), written));
  EXPECT_EQ(written, out_ / "photo.gif");
  const std::vector<uint8_t> bytes = ReadWholeFile(written);
  // 13 bytes of signature and screen descriptor, 10 of image descriptor and 256 × 3 = 768 of
  // colour table; the file must be longer because the pixel data follows. Without a global table
  // the image descriptor starts right at offset 13, its flags lie at 13 + 9 = 22 and the local
  // table begins at 23.
  ASSERT_GT(bytes.size(), 13u + 10u + 768u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
  EXPECT_EQ(bytes[10], 0x77);       // screen: colour resolution 8, no global table
  EXPECT_EQ(bytes[13], 0x2C);       // image descriptor
  EXPECT_EQ(bytes[22], 0x87);       // local table of 256 entries
  // Each entry takes three bytes, so entry 5 has its red at 23 + 15 = 38 and its blue at 40.
  EXPECT_EQ(bytes[23 + 3 * 5], 0);  // entry 5 is (0, 0, 255)
  EXPECT_EQ(bytes[23 + 3 * 5 + 2], 255);
  EXPECT_EQ(bytes.back(), 0x3B);
  // Converting a 24-bit source does not change the pane's bitmap.
  EXPECT_EQ(source_.Bitmap().PixelFormat(), TPixelFormat::pf24bit);
}

TEST_F(Conversion, GifFromSourcesOfOtherFormatsLeavesThePanesBitmapAsItWas) {
  for (const char* file : {"bmpsuite/g/rgb32.bmp", "bmpsuite/g/rgb16-565.bmp"}) {
    LoadSource(file);
    const TPixelFormat format = source_.Bitmap().PixelFormat();
    // Guards the test itself: if the file were held at 24 bits, the checks below would prove
    // nothing about sources of other formats.
    ASSERT_NE(format, TPixelFormat::pf24bit) << file;
    const uint32_t before = source_.Bitmap().GetPixel(3, 5);
    std::string written;
    ASSERT_TRUE(ConvertByKind(Panes(), "photo.BMP", Settings(kConvKindGif), written)) << file;
    EXPECT_EQ(source_.Bitmap().PixelFormat(), format) << file;
    EXPECT_EQ(source_.Bitmap().GetPixel(3, 5), before) << file;
  }
}

TEST_F(Conversion, OverwritesAnEarlierFileWithoutAsking) {
  LoadSource("bmpsuite/g/pal8.bmp");
  { std::ofstream(out_ / "pal8.jpg") << "old"; }
  std::string written;
  ASSERT_TRUE(ConvertToJpeg(Panes(), "pal8.bmp", Settings(), written));
  // The old content was three bytes long, so a larger file shows that it was replaced.
  EXPECT_GT(fs::file_size(written), 3u);
}

TEST_F(Conversion, RotationThenGrayscale) {
  LoadSource("bmpsuite/g/rgb24.bmp");
  ConversionSettings settings = Settings();
  settings.angle = 90;
  settings.grayscale = true;
  std::string written;
  ASSERT_TRUE(ConvertToJpeg(Panes(), "r.bmp", settings, written));
  TJPEGImage jpeg;
  jpeg.LoadFromFile(written);
  // The 127 × 64 source turned by 90 degrees swaps its sides.
  EXPECT_EQ(jpeg.Width(), 64);
  EXPECT_EQ(jpeg.Height(), 127);
  EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), TPixelFormat::pf8bit);  // one component decodes to grey levels
  // The source pane keeps its picture; the scratch image is empty again.
  EXPECT_EQ(source_.Width(), 127);
  EXPECT_EQ(scratch_.Graphic(), nullptr);
}

TEST_F(Conversion, ABitmapWithoutPixelsIsRefusedInEveryKindAndNothingIsWritten) {
  { std::ofstream(out_ / "empty.gif") << "earlier output"; }
  struct Size {
    int width, height;
  };
  using Routine = bool (*)(ConversionPanes, const std::string&, const ConversionSettings&, std::string&);
  // The routines are called directly, so each one has to refuse the empty bitmap itself rather
  // than rely on ConvertByKind.
  const std::pair<const char*, Routine> kinds[] = {
      {"jpg", ConvertToJpeg}, {"png", ConvertToPng}, {"gif", ConvertToGif}, {"bmp", ConvertToBmp}};
  // Three sizes, four kinds and two angles make 24 runs. The angle of 90 is included because the
  // refusal must be the same when a rotation is requested.
  for (const Size size : {Size{0, 10}, Size{10, 0}, Size{0, 0}}) {
    for (const auto& [kind, routine] : kinds) {
      for (int angle : {0, 90}) {
        source_.Bitmap().SetSize(size.width, size.height);
        ConversionSettings settings = Settings();
        settings.angle = angle;
        std::string written;
        try {
          routine(Panes(), "empty.bmp", settings, written);
          // Reached only when the routine did not throw. ADD_FAILURE records the failure without
          // leaving the test, so the other combinations still run.
          ADD_FAILURE() << kind << " " << size.width << "×" << size.height;
        } catch (const EInvalidGraphic& e) {
          EXPECT_EQ(e.Message(), "幅または高さが 0 の画像は変換できません");
        }
        EXPECT_EQ(scratch_.Graphic(), nullptr);
      }
    }
  }
  // The GIF runs aim at "empty.gif", which existed before. It must be the only file and still hold
  // the 14 bytes of "earlier output", so the refusal comes without touching the target.
  EXPECT_EQ(FilesInOutput(), std::vector<std::string>{"empty.gif"});
  EXPECT_EQ(ReadWholeFile(out_ / "empty.gif").size(), 14u);
}

TEST_F(Conversion, EveryNameTheFileSystemAcceptsCanBeWritten) {
  LoadSource("bmpsuite/g/pal8.bmp");
  // 251 + 4 = 255 bytes is the usual limit for one name on Linux file systems. A temporary file
  // named by adding something to the output name would exceed it, so this fails if temporary names
  // are built that way.
  const std::string longest = std::string(251, 'n') + ".bmp";  // 255 bytes as "….jpg" too
  for (int round = 0; round < 2; ++round) {                    // written, then replaced
    std::string written;
    ASSERT_TRUE(ConvertToJpeg(Panes(), longest, Settings(), written));
    EXPECT_EQ(BareName(written).size(), 255u);
    EXPECT_GT(fs::file_size(written), 100u);
    EXPECT_EQ(FilesInOutput().size(), 1u);
  }
  EXPECT_EQ(TemporaryFilesInFlight(), 0u);
}

TEST_F(Conversion, AReplacedFileKeepsItsPermissionsAndOwner) {
  LoadSource("bmpsuite/g/pal8.bmp");
  const std::string target = out_ / "pal8.png";
  std::string written;
  ASSERT_TRUE(ConvertToPng(Panes(), "pal8.bmp", Settings(kConvKindPng), written));
  // The mask can only be read by setting it, so it is set to 0 and put back at once. It belongs to
  // the whole process.
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  struct stat fresh {};
  ASSERT_EQ(::stat(target.c_str(), &fresh), 0);
  EXPECT_EQ(fresh.st_mode & 07777, 0666 & ~umask_now);  // a new file: what any new file gets

  // The permission bits only: a set-user-id or set-group-id bit of the old
  // file must not make the new picture a set-id file (of root's, as root).
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {0600, 0640, 0604, 0755, 02755, 04755, 07777}) {
    // Only root may give a file to another user. The owner is set before the mode because chown
    // can clear the set-id bits that the mode is about to set. User and group differ, so mixing
    // them up would show.
    if (root) {
      ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(ConvertToPng(Panes(), "pal8.bmp", Settings(kConvKindPng), written));
    struct stat replaced {};
    ASSERT_EQ(::stat(target.c_str(), &replaced), 0);
    // Masking with 0777 drops the set-id and sticky bits: 04755 must come back as 0755 and 07777
    // as 0777.
    EXPECT_EQ(replaced.st_mode & 07777, mode & 0777) << std::oct << mode;
    if (root) {
      EXPECT_EQ(replaced.st_uid, 4321u);
      EXPECT_EQ(replaced.st_gid, 4322u);
    }
  }
}

TEST_F(Conversion, AWriteErrorNamesTheOutputFileAndTheReason) {
  LoadSource("bmpsuite/g/rgb24.bmp");  // about 24 KB as a bitmap
  { std::ofstream(out_ / "big.bmp") << "earlier output"; }
  // Files may not grow beyond 4 KB: writes past it fail with EFBIG instead
  // of raising SIGXFSZ.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards without privileges.
  small.rlim_cur = 4096;
  // The default action of SIGXFSZ ends the process, so the signal has to be ignored before the
  // limit is set.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Kept outside the try block so that the limit and the signal handler are restored before
  // anything is checked. If no exception comes, it stays empty and the comparison below fails.
  std::string message;
  try {
    std::string written;
    ConvertToBmp(Panes(), "big.bmp", Settings(), written);
  } catch (const EWriteError& e) {
    message = e.Message();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  // The message must name the requested output file, not a temporary one, with the system's reason
  // in brackets.
  EXPECT_EQ(message, "ファイル " + out_ / "big.bmp" + " に書き込めません (" + std::strerror(EFBIG) + ")");
  EXPECT_EQ(FilesInOutput(), std::vector<std::string>{"big.bmp"});
  // Still the 14 bytes of "earlier output": the failed write did not reach the old file.
  EXPECT_EQ(ReadWholeFile(out_ / "big.bmp").size(), 14u);
  EXPECT_EQ(TemporaryFilesInFlight(), 0u);
}

TEST_F(Conversion, AnOutputThatCannotBeCreatedFailsBeforeEncoding) {
  LoadSource("bmpsuite/g/rgb24.bmp");
  fs::create_directory(out_ / "taken.jpg");  // a folder where the file should go
  struct Case {
    std::string folder;
    std::string name;
    int reason;  // the system's, beside the message
  };
  // The first folder does not exist (ENOENT). In the second case the folder exists, but
  // "taken.bmp" becomes "taken.jpg", whose name a directory already holds (EISDIR).
  const Case cases[] = {{out_ / "missing", "photo.bmp", ENOENT}, {out_.Path(), "taken.bmp", EISDIR}};
  for (const Case& c : cases) {
    ConversionSettings settings = Settings();
    settings.output_folder = c.folder;
    std::string written;
    try {
      ConvertToJpeg(Panes(), c.name, settings, written);
      ADD_FAILURE() << c.folder;
    } catch (const EFCreateError& e) {
      // The expected text is built from `written`, so the routine must have stored the target path
      // there before it throws.
      EXPECT_EQ(e.Message(), "ファイル " + written + " を作成できません");
      EXPECT_EQ(e.Detail(), std::strerror(c.reason)) << c.folder;
    }
  }
  EXPECT_EQ(FilesInOutput(), std::vector<std::string>{"taken.jpg"});
  EXPECT_EQ(scratch_.Graphic(), nullptr);
}

// An encoder that writes part of its output and then fails.
class FailingGraphic : public TBitmap {
 public:
  void SaveToStream(TStream& stream) override {
    // Some bytes go out before the exception, so the failure strikes in the middle of saving
    // rather than before it.
    stream.WriteBuffer("partial", 7);
    throw EInvalidGraphic("encoder failed");
  }
};

TEST_F(Conversion, AFailedEncodeKeepsTheEarlierFileAndLeavesNothingBehind) {
  const std::string target = out_ / "photo.jpg";
  { std::ofstream(target) << "earlier output"; }
  FailingGraphic failing;
  // Called directly because the conversion routines choose their own encoder and could not be
  // handed this one.
  EXPECT_THROW(SaveGraphicReplacing(failing, target), EInvalidGraphic);
  std::ifstream in(target);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "earlier output");
  EXPECT_EQ(FilesInOutput(), std::vector<std::string>{"photo.jpg"});
}

TEST_F(Conversion, APalettedSourceGivesTheSameJpegAsItsTrueColourTwin) {
  LoadSource("bmpsuite/g/pal8.bmp");
  std::string paletted_path;
  ASSERT_TRUE(ConvertToJpeg(Panes(), "p.bmp", Settings(), paletted_path));
  // Changes the source pane's bitmap in place, so the paletted conversion has to come first. The
  // two outputs have different names, so that both still exist for the byte comparison.
  source_.Bitmap().SetPixelFormat(TPixelFormat::pf24bit);
  std::string twin_path;
  ASSERT_TRUE(ConvertToJpeg(Panes(), "t.bmp", Settings(), twin_path));
  EXPECT_EQ(ReadWholeFile(paletted_path), ReadWholeFile(twin_path));
}

TEST_F(Conversion, BitmapOutputKeepsTheDecodedPalette) {
  LoadSource("bmpsuite/g/pal4.bmp");
  std::string written;
  ASSERT_TRUE(ConvertToBmp(Panes(), "copy.bmp", Settings(), written));
  TBitmap copy;
  copy.LoadFromFile(written);
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf4bit);
  // Pixel format and table are both compared: a copy widened to 24 bits would keep the colours but
  // lose the palette.
  EXPECT_EQ(copy.ColorTable(), source_.Bitmap().ColorTable());
}

}  // namespace
}  // namespace mirelo
