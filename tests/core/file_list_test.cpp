// The folder reader behind the file lists: masks, order, what is left out,
// and the current folder it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/file_list.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Checks mask matching on bare strings, then a FileList against real files in a temporary folder.
// The list keeps a folder, a mask and the names found at its last read; setting a folder or a
// different mask, or calling Update, reads again. Pointing the list at a folder also changes the
// current folder of the whole process, which is why the fixture saves and restores it.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(FileMask, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  // Semicolons separate patterns, and the empty one in "*.jpg;;*.png" matches nothing, as does an
  // empty mask. "*.*" takes names without a dot too, and "?" stands for exactly one character, so
  // "x12.bmp" fails "x?.bmp".
  const Case cases[] = {
      {"photo.bmp", "*.bmp", true},     {"PHOTO.BMP", "*.bmp", true},   {"photo.bmpx", "*.bmp", false},
      {"photo.jpg", "*.bmp", false},    {"a.JPG", "*.jpg;*.JPG", true}, {"a.png", "*.jpg;*.png", true},
      {"a.gif", "*.jpg;;*.png", false}, {"README", "*.*", true},        {"a.b.c", "*.*", true},
      {"x1.bmp", "x?.bmp", true},       {"x12.bmp", "x?.bmp", false},   {"a.bmp", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override { start_ = CurrentFolder(); }
  // Runs before the fixture's members are destroyed, so the process has left the temporary folder
  // by the time `folder_` goes.
  void TearDown() override { ASSERT_EQ(::chdir(start_.c_str()), 0); }

  std::string start_;
  TempFolder folder_;
};

TEST_F(FileListTest, StartsOnTheCurrentFolderWithEveryFile) {
  // Must come before the list is constructed, because the constructor takes up the current folder.
  ASSERT_EQ(::chdir(folder_.Path().c_str()), 0);
  FileList list;
  EXPECT_EQ(list.Directory(), folder_.Path());
  EXPECT_EQ(list.Mask(), "*.*");
}

TEST_F(FileListTest, ListsMatchingFilesOnceSortedWithoutRegardToCase) {
  for (const char* name : {"b.JPG", "a.jpg", "C.jpg", "c.JPG", ".hidden.jpg", "d.png", "notes"}) Touch(folder_ / name);
  fs::create_directory(folder_ / "folder.jpg");
  // One link leads to a real file and is listed under its own name; the next leads nowhere and is
  // left out.
  fs::create_symlink(folder_ / "a.jpg", folder_ / "link.jpg");
  fs::create_symlink(folder_ / "missing.jpg", folder_ / "dangling.jpg");

  FileList list;
  list.SetDirectory(folder_.Path());
  list.SetMask("*.jpg;*.JPG");
  // Each file once although it matches both patterns; no folders, hidden
  // files or dangling links; names that differ only in case in byte order.
  const std::vector<std::string> want = {"a.jpg", "b.JPG", "C.jpg", "c.JPG", "link.jpg"};
  EXPECT_EQ(list.Items(), want);
}

TEST_F(FileListTest, PointingAtAFolderMakesItCurrent) {
  FileList list;
  list.SetDirectory(folder_.Path());
  EXPECT_EQ(CurrentFolder(), folder_.Path());
  // Moves away behind the list's back, so that only Update can bring the process back to the
  // folder.
  ASSERT_EQ(::chdir("/"), 0);
  list.Update();
  EXPECT_EQ(CurrentFolder(), folder_.Path()) << "every re-read makes the folder current";
}

TEST_F(FileListTest, ARelativeFolderIsKeptAsTheAbsoluteOne) {
  std::filesystem::create_directories(folder_ / "pics");
  Touch(folder_ / "pics/a.bmp");
  ASSERT_EQ(::chdir(folder_.Path().c_str()), 0);
  FileList list;
  // The text is resolved against the current folder, and the call then makes "pics" itself
  // current. Had the list kept the relative text, the Update below would look for "pics/pics".
  list.SetDirectory("pics");
  EXPECT_EQ(list.Directory(), folder_ / "pics");
  list.Update();
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a.bmp"}));
}

TEST_F(FileListTest, EmptyFolderTextKeepsTheFolder) {
  FileList list;
  list.SetDirectory(folder_.Path());
  list.SetDirectory("");
  EXPECT_EQ(list.Directory(), folder_.Path());
}

TEST_F(FileListTest, AFolderThatCannotBeReadRaisesAndChangesNothing) {
  Touch(folder_ / "a.bmp");
  FileList list;
  list.SetDirectory(folder_.Path());
  list.SetMask("*.bmp");
  ASSERT_EQ(list.Items().size(), 1u);
  // One path does not exist and the other is a regular file. Both must throw and leave the folder,
  // the items and the process's current folder as they were.
  for (const std::string& bad : {folder_ / "missing", folder_ / "a.bmp"}) {
    EXPECT_THROW(list.SetDirectory(bad), EInOutError) << bad;
    EXPECT_EQ(list.Directory(), folder_.Path());
    EXPECT_EQ(list.Items().size(), 1u);
    EXPECT_EQ(CurrentFolder(), folder_.Path());
  }
}

TEST_F(FileListTest, ANewMaskOrAReReadSeesTheFolderAsItIsNow) {
  Touch(folder_ / "a.bmp");
  FileList list;
  list.SetDirectory(folder_.Path());
  list.SetMask("*.bmp");
  Touch(folder_ / "b.bmp");
  Touch(folder_ / "c.jpg");
  EXPECT_EQ(list.Items().size(), 1u) << "no re-read yet";
  // Setting an equal mask is no way to refresh: "b.bmp" exists by now, but the list still holds
  // one item until Update.
  list.SetMask("*.bmp");
  EXPECT_EQ(list.Items().size(), 1u) << "the same mask reads nothing";
  list.Update();
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  list.SetMask("*.jpg");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"c.jpg"}));
}

}  // namespace
}  // namespace mirelo
