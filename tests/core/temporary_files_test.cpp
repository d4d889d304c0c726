// The registry of temporary files in flight.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>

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
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(), std::regex(R"(\.mirelo-[A-Za-z0-9]{6})")))
        << path;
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

}  // namespace
}  // namespace mirelo
