// mirelo-convert: the window's conversions for scripts and batches.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "core/formats.h"
#include "cli/batch.h"
#include "cli/options.h"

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
  std::error_code error;
  if (!std::filesystem::is_directory(options.output_folder, error)) {
    std::cerr << "mirelo-convert: the output folder " << options.output_folder << " does not exist\n";
    return 2;
  }

  // Formats (and every shared table) are set up before any worker starts.
  RegisterImageFormats();
  const std::vector<std::string> files = ExpandInputs(options.inputs);
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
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
  ConvertAll(files, options, jobs, on_done);
  // Quiet on success unless someone watches; scripts read the exit status.
  if (terminal) std::fprintf(stderr, "\r\033[K");
  if (terminal || failed != 0)
    std::fprintf(stderr, "%zu of %zu files converted%s\n", files.size() - failed, files.size(),
                 failed != 0 ? ", some failed" : "");
  UnregisterImageFormats();
  return failed == 0 ? 0 : 1;
}
