// --files-from FILE: input paths one a line, or NUL-separated with -0 (the
// conventions of xargs, rsync and tar), so that a list from find -print0
// carries any file name, newlines included. Each line is taken whole (no
// spaces or quotes are removed); empty entries are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirelo::cli {

std::vector<std::string> SplitInputList(std::string_view text, bool null_separated);

// Reads the list from the file, or from standard input for "-". Raises
// Exception naming the list and the system's reason when it cannot be read.
std::vector<std::string> ReadInputList(const std::string& path, bool null_separated);

}  // namespace mirelo::cli
