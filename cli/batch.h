// Converting many files on several threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace mirelo::cli {

// The files to convert: each FILE as given, each FOLDER as its ".bmp" files
// (any case) sorted by name. Inputs that do not exist are kept: converting
// them reports the error.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs);

// Converts one file as the window does and returns the path written; raises
// on failure.
std::string ConvertOne(const std::string& input, const Options& options);

struct FileResult {
  std::string input;
  std::string output;  // empty on failure
  std::string error;   // empty on success
};

// Converts every file with `jobs` threads; `on_done` runs (serialised) after
// each file with the number finished so far.
std::vector<FileResult> ConvertAll(const std::vector<std::string>& files, const Options& options, unsigned jobs,
                                   const std::function<void(const FileResult&, size_t done)>& on_done);

}  // namespace mirelo::cli
