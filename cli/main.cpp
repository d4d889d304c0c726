// mirelo-convert: the window's conversions for scripts and batches.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "cli/batch.h"
#include "cli/memory_budget.h"
#include "cli/options.h"
#include "cli/palette_file.h"
#include "cli/progress_report.h"
#include "cli/signals.h"
#include "core/formats.h"

namespace {

// Why the output folder cannot be used, or nothing.
const char* OutputFolderProblem(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return "does not exist";
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  return nullptr;
}

std::string NoMatchText(const mirelo::cli::Options& options) {
  if (options.include_patterns == std::vector<std::string>{mirelo::cli::kDefaultInclude})
    return "holds no bitmaps (.bmp files)";
  std::string patterns;
  for (const std::string& pattern : options.include_patterns) patterns += (patterns.empty() ? "" : " or ") + pattern;
  return "holds no files matching " + patterns;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mirelo;
  using namespace mirelo::cli;
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "mirelo-convert: " << e.what() << "\n\nTry 'mirelo-convert --help' for the options.\n";
    return 2;
  }
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (const char* problem = OutputFolderProblem(options.output_folder)) {
    std::cerr << "mirelo-convert: the output folder " << options.output_folder << " " << problem << "\n";
    return 2;
  }

  // Before any other thread starts, so that every thread leaves the signals
  // to the one that removes the temporaries.
  RemoveTemporariesOnSignals();
  // Formats (and every shared table) are set up before any worker starts.
  RegisterImageFormats();
  if (!options.palette_file.empty()) {
    try {
      options.encoder.gif.custom_palette = ReadPaletteFile(options.palette_file);
    } catch (const std::exception& e) {
      std::cerr << "mirelo-convert: " << e.what() << "\n";
      UnregisterImageFormats();
      return 2;
    }
  }
  const ExpandedInputs inputs = ExpandInputs(options);
  for (const std::string& folder : inputs.folders_without_matches)
    std::fprintf(stderr, "mirelo-convert: %s: the folder %s\n", folder.c_str(), NoMatchText(options).c_str());
  for (const std::string& problem : inputs.unreadable_folders)
    std::fprintf(stderr, "mirelo-convert: %s (the folder could not be read)\n", problem.c_str());
  for (const std::string& problem : inputs.unexamined_entries)
    std::fprintf(stderr, "mirelo-convert: %s (left out)\n", problem.c_str());
  const std::vector<SourceFile>& files = inputs.files;
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  MemoryBudget budget(options.memory_limit != 0 ? options.memory_limit : DefaultMemoryLimit());
  ProgressReport report(stdout, stderr, ::isatty(STDERR_FILENO) != 0, options.verbosity, options.dry_run, files.size());
  ConvertAll(files, options, jobs, budget,
             [&](const FileResult& result, size_t done) { report.FileDone(result, done); });
  report.Finish();
  UnregisterImageFormats();
  const bool every_folder =
      inputs.folders_without_matches.empty() && inputs.unreadable_folders.empty() && inputs.unexamined_entries.empty();
  return report.Failed() == 0 && every_folder ? 0 : 1;
}
