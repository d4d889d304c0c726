// The folder of a file's path, as the window takes it from a chosen file and
// the file writers put their temporary files beside a target.
#include <gtest/gtest.h>

#include "platform/file_path.h"

namespace mirelo {
namespace {

TEST(FilePath, TheFolderOfAFile) {
  EXPECT_EQ(FolderOf("/home/u/Pics/a.bmp"), "/home/u/Pics");
  EXPECT_EQ(FolderOf("/a.bmp"), "/") << "the root keeps its separator";
  EXPECT_EQ(FolderOf("a.bmp"), "") << "a bare name lies in the current folder";
  EXPECT_EQ(FolderOf("out/a.bmp"), "out");
}

}  // namespace
}  // namespace mirelo
