// The registry of temporary files in flight, and outputs written unnamed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "core/temporary_files.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(TemporaryFiles, ShortHiddenNamesRegisteredUntilCommittedOrDiscarded) {
  TempFolder folder;
  std::string first, second;
  const int a = CreateTemporaryFile(folder.Path(), first);
  const int b = CreateTemporaryFile(folder.Path() + "/", second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ::close(a);
  ::close(b);
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder.Path()));
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex(R"(\.mirelo-[A-Za-z0-9]{6})"))) << path;
  }
  EXPECT_EQ(TemporaryFilesInFlight(), 2u);

  ASSERT_TRUE(CommitTemporaryFile(first, folder / "done.png"));
  DiscardTemporaryFile(second);
  EXPECT_EQ(TemporaryFilesInFlight(), 0u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.Path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"done.png"});

  // A missing folder: nothing made, nothing registered.
  std::string none = "untouched";
  EXPECT_EQ(CreateTemporaryFile(folder / "missing", none), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(none, "untouched");
  EXPECT_EQ(TemporaryFilesInFlight(), 0u);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Content(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An output file has no name while it is written (so nothing can be left
// of it), takes a free name by a link, replaces a taken one by a rename, and
// when neither can be done leaves nothing behind either.
TEST(TemporaryFiles, OutputsAreUnnamedUntilComplete) {
  TempFolder folder;
  { std::ofstream(folder / "taken.png") << "earlier"; }
  fs::create_directory(folder / "a folder.png");
  struct Case {
    const char* target;
    bool committed;
    std::string content;  // of the target afterwards
  };
  const Case cases[] = {{"free.png", true, "new"}, {"taken.png", true, "new"}, {"a folder.png", false, ""}};
  for (const Case& c : cases) {
    std::string path = "untouched";
    const int fd = CreateOutputFile(folder.Path(), path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(path, "") << "this file system makes unnamed files";
    ASSERT_EQ(::write(fd, "new", 3), 3);
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"a folder.png", "taken.png"})) << c.target;
    EXPECT_EQ(CommitOutputFile(fd, path, folder / c.target), c.committed) << c.target;
    ::close(fd);
    if (c.committed) {
      EXPECT_EQ(Content(folder / c.target), c.content) << c.target;
    }
    if (c.committed && std::string(c.target) == "free.png") fs::remove(folder / c.target);
    EXPECT_EQ(TemporaryFilesInFlight(), 0u);
  }
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"a folder.png", "taken.png"}));
  EXPECT_EQ(Content(folder / "taken.png"), "new");

  // No folder: neither kind of file can be made.
  std::string none;
  EXPECT_EQ(CreateOutputFile(folder / "missing", none), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(TemporaryFilesInFlight(), 0u);
}

}  // namespace
}  // namespace mirelo
