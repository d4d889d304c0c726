// The parts of a file's path that the program needs. Paths are native: "/"
// separates folders and alone is the root.
#pragma once

#include <string>

namespace mirelo {

// The folder part of a path: everything before the last separator, "/" for
// a file in the root, and "" (the current folder) for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace mirelo
