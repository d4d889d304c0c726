// The folder dialog's window-free parts: forbidden names, making folders,
// the mounted volumes and the rows of the folder tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/folder_tree.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Checks the functions behind a folder dialog one by one: name validation and folder creation,
// then finding mount points and matching a path to its volume, then normalising paths and building
// tree rows. The mount parser gets a fixed text so that its result does not depend on the machine,
// while creation and tree rows work on a real temporary folder.
TEST(FolderName, SixCharactersAreForbidden) {
  for (const char* name : {"a:b", "a\\b", "a/b", "a,b", "a?b", "a*b", ":", "*"})
    EXPECT_TRUE(HasForbiddenChar(name)) << name;
  for (const char* name : {"", "ab", "a<b", "a.b", "新しいフォルダ", "a;b", "a b"})
    EXPECT_FALSE(HasForbiddenChar(name)) << name;
}

TEST(FolderName, MakeFolderReportsWhatTheSystemDid) {
  TempFolder folder;
  EXPECT_FALSE(MakeFolder(""));
  EXPECT_TRUE(MakeFolder(folder / "new"));
  EXPECT_TRUE(fs::is_directory(folder / "new"));
  EXPECT_FALSE(MakeFolder(folder / "new")) << "it exists";
  // The parent is missing, and only the last folder of a path is ever made.
  EXPECT_FALSE(MakeFolder(folder / "missing/new"));
}

TEST(Volumes, KernelFileSystemsAreLeftOut) {
  // The text has the layout of /proc/mounts, where a space inside a mount point is written as the
  // octal escape \040 and must be decoded. "/tmp" appears twice but is listed once, and the line
  // without fields is skipped.
  const std::string table =
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "tmpfs /dev/shm tmpfs rw 0 0\n"
      "cgroup /sys/fs/cgroup/cpu cgroup rw 0 0\n"
      "/dev/vda / ext4 rw 0 0\n"
      "/dev/vdb /media/my\\040disk ext4 rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/vdc /tmp ext4 rw 0 0\n"
      "garbage\n";
  EXPECT_EQ(ParseMountedVolumes(table), (std::vector<std::string>{"/", "/media/my disk", "/tmp"}));
  // The root is reported even when the table names no volume.
  EXPECT_EQ(ParseMountedVolumes(""), (std::vector<std::string>{"/"}));
  const std::vector<std::string> volumes = MountedVolumes();
  // The real mounts differ between machines, so only the root can be expected.
  EXPECT_NE(std::find(volumes.begin(), volumes.end(), "/"), volumes.end());
}

TEST(Volumes, AFolderLiesOnTheLongestContainingMountPoint) {
  const std::vector<std::string> volumes = {"/", "/media/a", "/media/ab"};
  EXPECT_EQ(VolumeOf("/media/a/x", volumes), "/media/a");
  EXPECT_EQ(VolumeOf("/media/ab", volumes), "/media/ab");
  // "/media/ab" is a prefix of this text but not a parent folder, so matching has to stop at a
  // slash and falls back to "/".
  EXPECT_EQ(VolumeOf("/media/abc", volumes), "/");
  EXPECT_EQ(VolumeOf("/", volumes), "/");
}

TEST(FolderTree, NormalFolders) {
  EXPECT_EQ(NormalFolder("/a/b/"), "/a/b");
  // "." and the doubled slash vanish, and ".." takes "c" away, which leaves /a/b/d.
  EXPECT_EQ(NormalFolder("/a/./b//c/../d"), "/a/b/d");
  EXPECT_EQ(NormalFolder("/.."), "/");
  EXPECT_EQ(NormalFolder("/"), "/");
}

TEST(FolderTree, RowsRunFromTheRootToTheFolderThenItsSubFolders) {
  TempFolder folder;
  for (const char* name : {"b", "A", ".hidden", "c"}) fs::create_directory(folder / name);
  std::ofstream(folder / "file.txt") << "x";

  const std::vector<FolderTreeRow> rows = FolderTreeRows(folder.Path());
  size_t depth = 0;
  // Counts the folders below the root; the path's first part is "/" itself. For "/tmp/x" the depth
  // is 2, so row 0 is the root, row 2 the folder and rows 3 to 5 its sub folders, 2 + 1 + 3 = 6 in
  // all.
  for (const auto& part : fs::path(folder.Path())) {
    if (part == "/") continue;
    ++depth;
  }
  ASSERT_EQ(rows.size(), depth + 1 + 3);
  EXPECT_EQ(rows[0].label, "/");
  EXPECT_EQ(rows[0].path, "/");
  EXPECT_EQ(rows[depth].path, folder.Path());
  EXPECT_TRUE(rows[depth].current);
  EXPECT_EQ(rows[depth].depth, static_cast<int>(depth));
  const std::vector<std::string> children = {rows[depth + 1].label, rows[depth + 2].label, rows[depth + 3].label};
  // The hidden folder and the plain file are left out.
  EXPECT_EQ(children, (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(rows[depth + 1].path, folder / "A");
  EXPECT_EQ(rows[depth + 1].depth, static_cast<int>(depth + 1));
  EXPECT_FALSE(rows[depth + 1].current);

  const std::vector<FolderTreeRow> root = FolderTreeRows("/");
  EXPECT_TRUE(root[0].current);
  // For the root itself the sub folders follow at once, at depth 1.
  EXPECT_EQ(root[1].depth, 1);
}

}  // namespace
}  // namespace mirelo
