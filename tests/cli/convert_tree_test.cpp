// mirelo-convert over folders: the window's bytes without options, trees
// mirrored with --recursive, and outputs left alone by --no-clobber and
// --dry-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/formats.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "tests/cli/convert_runner.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using testing::CommandRun;
using testing::RunConvert;
using testing::TempFolder;
using testing::TreeOf;
using testing::WriteBitmap;

const std::string kSuite = std::string(MIRELO_CORPORA) + "/bmpsuite/g/";

TEST(ConvertTree, WithoutOptionsEveryKindIsByteForByteTheWindowsFile) {
  struct Case {
    const char* file;
    int32_t kind;
    const char* to;
    int angle;
    bool gray;
  };
  const Case cases[] = {
      {"rgb24.bmp", kConvKindJpeg, "jpg", 0, false},      {"pal8.bmp", kConvKindJpeg, "jpg", 90, true},
      {"rgb24.bmp", kConvKindPng, "png", 0, false},       {"pal4.bmp", kConvKindPng, "png", 270, false},
      {"rgb24.bmp", kConvKindGif, "gif", 0, false},       {"pal8.bmp", kConvKindGif, "gif", 0, false},
      {"rgb16-565.bmp", kConvKindGif, "gif", 180, false},
  };
  RegisterImageFormats();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.to);
    TempFolder window, command;
    // The window's road: the source pane holds the picture, the buttons set
    // the kind, the angle and grey.
    TPicture source, scratch;
    source.LoadFromFile(kSuite + c.file);
    ConversionSettings settings;
    settings.conv_kind = c.kind;
    settings.angle = c.angle;
    settings.grayscale = c.gray;
    settings.output_folder = window.Path();
    std::string written;
    ASSERT_TRUE(ConvertByKind(ConversionPanes{source, scratch}, kSuite + c.file, settings, written));
    // The command's.
    std::string options = std::string("--to ") + c.to;
    if (c.angle != 0) options += " --rotate " + std::to_string(c.angle);
    if (c.gray) options += " --gray";
    const CommandRun run = RunConvert(options + " -o " + command.Path() + " " + kSuite + c.file);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string name = fs::path(written).filename().string();
    EXPECT_EQ(ReadWholeFile(command / name), ReadWholeFile(written));
  }
  UnregisterImageFormats();
}

// A tree three levels deep whose files share names across folders; each
// picture has a width of its own so that each output can be traced back.
class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"x", "x/deep", "y"}) fs::create_directories(in_ / folder);
    WriteBitmap(in_ / "a.bmp", 3, 2);
    WriteBitmap(in_ / "x/a.bmp", 4, 2);
    WriteBitmap(in_ / "x/deep/a.BMP", 5, 2);
    WriteBitmap(in_ / "x/deep/b.bmp", 6, 2);
    WriteBitmap(in_ / "y/a.bmp", 7, 2);
    WriteBitmap(in_ / "y/pic.png.bmp", 8, 2);
    std::ofstream(in_ / "y/notes.txt") << "not a picture";
    // A picture of another kind, taken only when asked for.
    const CommandRun run = RunConvert("--to png -o " + in_ / "x/deep" + " " + in_ / "y/pic.png.bmp");
    ASSERT_EQ(run.status, 0) << run.output;
    fs::rename(in_ / "x/deep/pic.png.png", in_ / "x/deep/c.png");
  }

  int WidthOf(const std::string& path) {
    TPicture picture;
    picture.LoadFromFile(path);
    return picture.Width();
  }

  TempFolder in_, out_;
};

TEST_F(Tree, RecursionMirrorsTheFoldersUnderTheOutputFolder) {
  RegisterImageFormats();
  struct Case {
    std::string options;
    std::vector<std::string> tree;
  };
  const Case cases[] = {
      {"--to gif", {"a.gif"}},
      {"--to gif -r",
       {"a.gif", "x/", "x/a.gif", "x/deep/", "x/deep/a.gif", "x/deep/b.gif", "y/", "y/a.gif", "y/pic.png.gif"}},
      {"--to gif --recursive --include '*.PNG' --include 'a.*'",
       {"a.gif", "x/", "x/a.gif", "x/deep/", "x/deep/a.gif", "x/deep/c.gif", "y/", "y/a.gif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempFolder out;
    const CommandRun run = RunConvert(c.options + " -o " + out.Path() + " " + in_.Path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(TreeOf(out.Path()), c.tree);
  }
  // Each output came from the input of the same place.
  TempFolder out;
  ASSERT_EQ(RunConvert("--to png -r -o " + out.Path() + " " + in_.Path()).status, 0);
  const std::pair<const char*, int> widths[] = {{"a.png", 3},        {"x/a.png", 4}, {"x/deep/a.png", 5},
                                                {"x/deep/b.png", 6}, {"y/a.png", 7}, {"y/pic.png.png", 8}};
  for (const auto& [path, width] : widths) EXPECT_EQ(WidthOf(out / path), width) << path;
  // The output folder inside the tree is not an input of a later run.
  ASSERT_EQ(RunConvert("--to png -r -o " + in_ / "x" + " " + in_.Path()).status, 0);
  ASSERT_EQ(RunConvert("--to png -r --include '*.png' --include '*.bmp' -o " + in_ / "x" + " " + in_.Path()).status, 0);
  EXPECT_FALSE(fs::exists(in_ / "x/x"));
  UnregisterImageFormats();
}

// Content and modification time of every file below a folder.
struct FileState {
  std::string path;
  std::vector<uint8_t> bytes;
  fs::file_time_type modified;
  friend bool operator==(const FileState&, const FileState&) = default;
};

std::vector<FileState> StateOf(const std::string& folder) {
  std::vector<FileState> state;
  for (const std::string& path : TreeOf(folder)) {
    const std::string full = (fs::path(folder) / path).string();
    if (fs::is_directory(full)) {
      state.push_back({path, {}, {}});
    } else {
      state.push_back({path, ReadWholeFile(full), fs::last_write_time(full)});
    }
  }
  return state;
}

TEST_F(Tree, NoClobberAndDryRunLeaveExistingFilesUntouched) {
  // Outputs of an earlier run, one of them changed since and dated back.
  ASSERT_EQ(RunConvert("--to png -r -o " + out_.Path() + " " + in_.Path()).status, 0);
  fs::remove(out_ / "x/deep/b.png");
  fs::remove_all(out_ / "y");
  std::ofstream(out_ / "x/a.png", std::ios::trunc) << "kept by hand";
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const char* path : {"a.png", "x/a.png", "x/deep/a.png"}) fs::last_write_time(out_ / path, long_ago);
  const std::vector<FileState> before = StateOf(out_.Path());

  // A dry run names what it would write and writes nothing, not even folders.
  const CommandRun dry = RunConvert("--dry-run --to png -r -o " + out_.Path() + " " + in_.Path(), "", "/dev/null");
  EXPECT_EQ(dry.status, 0);
  EXPECT_NE(dry.output.find(in_ / "x/deep/b.bmp" + " -> " + out_ / "x/deep/b.png"), std::string::npos) << dry.output;
  EXPECT_NE(dry.output.find(in_ / "y/a.bmp" + " -> " + out_ / "y/a.png"), std::string::npos) << dry.output;
  EXPECT_EQ(StateOf(out_.Path()), before);

  // A dry run with --no-clobber names only what would be new.
  const CommandRun both =
      RunConvert("--dry-run --no-clobber --to png -r -o " + out_.Path() + " " + in_.Path(), "", "/dev/null");
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.output.find(out_ / "x/a.png"), std::string::npos) << both.output;
  EXPECT_NE(both.output.find(out_ / "x/deep/b.png"), std::string::npos) << both.output;
  EXPECT_EQ(StateOf(out_.Path()), before);

  // --no-clobber writes the missing files and reports the others as skipped.
  const CommandRun run = RunConvert("--no-clobber --to png -r -o " + out_.Path() + " " + in_.Path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(in_ / "x/a.bmp" + ": skipped, " + out_ / "x/a.png" + " exists"), std::string::npos)
      << run.output;
  size_t skipped = 0;
  for (size_t at = run.output.find(": skipped, "); at != std::string::npos; at = run.output.find(": skipped, ", at + 1))
    ++skipped;
  EXPECT_EQ(skipped, 3u) << run.output;
  const std::vector<FileState> after = StateOf(out_.Path());
  for (const FileState& earlier : before) {
    const auto now =
        std::find_if(after.begin(), after.end(), [&](const FileState& s) { return s.path == earlier.path; });
    ASSERT_NE(now, after.end()) << earlier.path;
    EXPECT_EQ(*now, earlier) << earlier.path;
  }
  EXPECT_EQ(TreeOf(out_.Path()), (std::vector<std::string>{"a.png", "x/", "x/a.png", "x/deep/", "x/deep/a.png",
                                                           "x/deep/b.png", "y/", "y/a.png", "y/pic.png.png"}));
}

}  // namespace
}  // namespace mirelo
