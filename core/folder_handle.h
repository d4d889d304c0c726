// An open folder listing, closed when it goes.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>

namespace mirelo {

struct FolderCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using FolderHandle = std::unique_ptr<DIR, FolderCloser>;

// Null when the folder cannot be opened (errno says why).
inline FolderHandle OpenFolder(const std::string& path) { return FolderHandle(::opendir(path.c_str())); }

}  // namespace mirelo
