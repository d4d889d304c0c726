// The converter as scripts run it: a folder of good and damaged bitmaps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/stream.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

struct CommandRun {
  int status = -1;
  std::string output;  // stdout and stderr together
};

CommandRun RunConvert(const std::string& arguments) {
  CommandRun run;
  const std::string command = std::string(MIRELO_CONVERT) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const std::string kSuite = std::string(MIRELO_CORPORA) + "/bmpsuite/";

TEST(ConvertCommand, ReportsDamagedFilesAndConvertsTheRest) {
  TempFolder in, out;
  for (const char* good : {"pal8.bmp", "rgb24.bmp", "rgb16-565.bmp", "pal1.bmp"})
    fs::copy_file(kSuite + "g/" + good, in / good);
  fs::copy_file(kSuite + "b/shortfile.bmp", in / "short.bmp");
  fs::copy_file(kSuite + "b/badrle.bmp", in / "UPPER.BMP");
  { std::ofstream(in / "notes.txt") << "not a picture"; }

  const CommandRun run = RunConvert("--to jpg -j 2 -o " + out.Path() + " " + in.Path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(in / "short.bmp" + ": ビットマップイメージが不正です"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(in / "UPPER.BMP" + ": ビットマップイメージが不正です"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("notes.txt"), std::string::npos);
  for (const char* written : {"pal8.jpg", "rgb24.jpg", "rgb16-565.jpg", "pal1.jpg"})
    EXPECT_GT(fs::file_size(out / written), 100u) << written;
  EXPECT_FALSE(fs::exists(out / "short.jpg"));
  EXPECT_FALSE(fs::exists(out / "UPPER.jpg"));
}

TEST(ConvertCommand, SucceedsOnlyWhenEveryFileWasWritten) {
  TempFolder out;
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
    EXPECT_EQ(bytes[1], kind[0] == 'p' ? 'P' : 'I');
  }
}

TEST(ConvertCommand, RefusesAMissingOutputFolderAndReplacingItsInput) {
  TempFolder folder;
  EXPECT_EQ(RunConvert("--to jpg -o " + folder / "missing" + " " + kSuite + "g/pal8.bmp").status, 2);
  EXPECT_FALSE(fs::exists(folder / "missing"));

  fs::copy_file(kSuite + "g/pal8.bmp", folder / "self.bmp");
  const auto before = ReadWholeFile(folder / "self.bmp");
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
  EXPECT_EQ(files, 27u);
}

}  // namespace
}  // namespace mirelo
