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

}  // namespace

int main(int argc, char** argv) {
  using namespace mirelo;
  using namespace mirelo::cli;
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "mirelo-convert: " << e.what() << "\n\n" << UsageText();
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
  const ExpandedInputs inputs = ExpandInputs(options.inputs);
  for (const std::string& folder : inputs.folders_without_bitmaps)
    std::fprintf(stderr, "mirelo-convert: %s: the folder holds no bitmaps (.bmp files)\n", folder.c_str());
  const std::vector<std::string>& files = inputs.files;
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  MemoryBudget budget(options.memory_limit != 0 ? options.memory_limit : DefaultMemoryLimit());
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  size_t failed = 0;
  auto on_done = [&](const FileResult& result, size_t done) {
    if (terminal) std::fprintf(stderr, "\r\033[K");
    if (!result.error.empty()) {
      ++failed;
      std::fprintf(stderr, "mirelo-convert: %s: %s\n", result.input.c_str(), result.error.c_str());
    }
    if (terminal) std::fprintf(stderr, "[%zu/%zu] %s", done, files.size(), result.input.c_str());
    std::fflush(stderr);
  };
  ConvertAll(files, options, jobs, budget, on_done);
  // Quiet on success unless someone watches; scripts read the exit status.
  if (terminal) std::fprintf(stderr, "\r\033[K");
  if (!files.empty() && (terminal || failed != 0))
    std::fprintf(stderr, "%zu of %zu files converted%s\n", files.size() - failed, files.size(),
                 failed != 0 ? ", some failed" : "");
  UnregisterImageFormats();
  return failed == 0 && inputs.folders_without_bitmaps.empty() ? 0 : 1;
}
