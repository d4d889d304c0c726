// Converting many files on several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/memory_budget.h"
#include "cli/options.h"

namespace mirelo::cli {

// One file to convert, and the folder under the output folder its output
// goes to ("" for the output folder itself; "a/b" for a file found in the
// sub-folder a/b of a FOLDER given with --recursive).
struct SourceFile {
  std::string path;
  std::string subfolder;
  // What --shard hashes: the path relative to the FOLDER the file was found
  // in ("a/b/x.bmp"), or the path as given for a FILE.
  std::string key;
  // "-" on the command line: the picture on standard input.
  bool standard_input = false;
};

struct ExpandedInputs {
  std::vector<SourceFile> files;
  // Folders without a file that matches the patterns (in their whole tree
  // with --recursive).
  std::vector<std::string> folders_without_matches;
  // Folders (or sub-folders) that could not be read, with the reason.
  std::vector<std::string> unreadable_folders;
};

// The files to convert: each FILE as given, each FOLDER as its files whose
// names match one of the include patterns (in any case), sorted by path;
// with --recursive its sub-folders' too, except the output folder and
// folders reached through symbolic links. Inputs that do not exist are kept:
// converting them reports the error. The command line's inputs come first,
// then those `listed` by --files-from, which are taken the same way except
// that "-" there is a file of that name.
ExpandedInputs ExpandInputs(const Options& options, const std::vector<std::string>& listed = {});

// Whether a file name matches one of the patterns, in any case.
bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns);

// The folder a file's output goes to, and its path ("-" for -o -).
std::string OutputFolderOf(const SourceFile& file, const Options& options);
std::string OutputPathOf(const SourceFile& file, const Options& options);

// For each file, empty or why it is not converted: its output name is
// already the output of an earlier file of the list (both are named).
std::vector<std::string> OutputClashes(const std::vector<SourceFile>& files, const Options& options);

// The files this run converts (those of its --shard), each with
// OutputClashes' word for it. Clashes are found among all the files before
// the split, so that no two shards write the same output.
struct Batch {
  std::vector<SourceFile> files;
  std::vector<std::string> clashes;
};
Batch PlanBatch(const std::vector<SourceFile>& files, const Options& options);

struct WrittenFile {
  std::string path;  // "-" for standard output
  uint64_t bytes = 0;
};

// Converts one file as the window does into `target` (its OutputPathOf)
// and returns what was written; raises on failure. The memory the
// conversion takes is reserved from `budget` before the picture is decoded.
// The output's sub-folder is made when missing. With -o - the whole file is
// made in memory first, so a failed conversion writes nothing.
WrittenFile ConvertOne(const SourceFile& input, const std::string& target, const Options& options,
                       MemoryBudget& budget);

struct FileResult {
  std::string input;
  std::string output;    // written, to be written (dry run), skipped or failed to write
  std::string error;     // empty on success
  bool skipped = false;  // --no-clobber found `output` there already
  uint64_t bytes = 0;    // the size of the file written
  double seconds = 0;    // the time its conversion took
};

// Converts one file, skips it (--no-clobber) or only names its output
// (--dry-run); never raises. `clash` is OutputClashes' word for it.
FileResult ConvertFile(const SourceFile& input, const std::string& clash, const Options& options, MemoryBudget& budget);

// Never more workers than files, nor than `jobs`.
unsigned WorkerCount(unsigned jobs, size_t files);

// Converts every file of the batch with up to `jobs` threads; `on_done`
// runs (serialised) after each file with the number finished so far. Files
// whose output name clashes with an earlier one's fail without being
// converted.
std::vector<FileResult> ConvertAll(const Batch& batch, const Options& options, unsigned jobs, MemoryBudget& budget,
                                   const std::function<void(const FileResult&, size_t done)>& on_done);

}  // namespace mirelo::cli
