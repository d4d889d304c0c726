// Converting many files on several threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/memory_budget.h"
#include "cli/options.h"

namespace mirelo::cli {

struct ExpandedInputs {
  std::vector<std::string> files;
  std::vector<std::string> folders_without_bitmaps;
};

// The files to convert: each FILE as given, each FOLDER as its ".bmp" files
// (any case) sorted by name. Inputs that do not exist are kept: converting
// them reports the error. Folders that hold no bitmap are listed apart.
ExpandedInputs ExpandInputs(const std::vector<std::string>& inputs);

// For each file, empty or why it is not converted: its output name is
// already the output of an earlier file of the list (both are named).
std::vector<std::string> OutputClashes(const std::vector<std::string>& files, const Options& options);

// Converts one file as the window does and returns the path written; raises
// on failure. The memory the conversion takes is reserved from `budget`
// before the picture is decoded.
std::string ConvertOne(const std::string& input, const Options& options, MemoryBudget& budget);

struct FileResult {
  std::string input;
  std::string output;  // empty on failure
  std::string error;   // empty on success
};

// Never more workers than files, nor than `jobs`.
unsigned WorkerCount(unsigned jobs, size_t files);

// Converts every file with up to `jobs` threads; `on_done` runs (serialised)
// after each file with the number finished so far. Files whose output name
// clashes with an earlier one's fail without being converted.
std::vector<FileResult> ConvertAll(const std::vector<std::string>& files, const Options& options, unsigned jobs,
                                   MemoryBudget& budget,
                                   const std::function<void(const FileResult&, size_t done)>& on_done);

}  // namespace mirelo::cli
