// What the folder dialog shows and does apart from its widgets: the mounted
// volumes for its drive box, the rows of its folder tree, and making a new
// folder.
#pragma once

#include <string>
#include <vector>

namespace mirelo {

// True when the name holds any of ":", "\", "/", ",", "?" and "*".
bool HasForbiddenChar(const std::string& name);

// Creates the folder; false for an empty path or when the system refuses
// (it exists already, no permission, a name the file system rejects).
bool MakeFolder(const std::string& path);

// The mount points listed in a mounts table (the format of /proc/self/mounts),
// without the kernel's own file systems, sorted, each once; "/" is always
// there.
std::vector<std::string> ParseMountedVolumes(const std::string& mounts_table);
// The volumes mounted now.
std::vector<std::string> MountedVolumes();
// The volume a folder lies on: the longest mount point that contains it.
std::string VolumeOf(const std::string& folder, const std::vector<std::string>& volumes);

// One row of the folder tree: the folders from the root down to the shown
// folder, then the shown folder's own sub-folders one level deeper.
struct FolderTreeRow {
  std::string label;  // the folder's name ("/" for the root)
  std::string path;
  int depth = 0;
  bool current = false;  // the folder the tree shows
};
std::vector<FolderTreeRow> FolderTreeRows(const std::string& folder);

// The sub-folders of a folder (hidden ones left out), sorted by name without
// regard to case; empty when it cannot be read.
std::vector<std::string> SubFolders(const std::string& folder);

// The folder as an absolute path without "." or ".." parts and without a
// trailing separator ("/" stays).
std::string NormalFolder(const std::string& folder);

}  // namespace mirelo
