// mirelo-convert: the window's conversions for scripts and batches.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "cli/batch.h"
#include "cli/input_list.h"
#include "cli/json_report.h"
#include "cli/memory_budget.h"
#include "cli/options.h"
#include "cli/palette_file.h"
#include "cli/progress_report.h"
#include "cli/signals.h"
#include "core/formats.h"

namespace {

// Why the output folder cannot be used, or nothing.
const char* OutputFolderProblem(const std::string& folder) {
  // The call stat follows symbolic links, so a link that leads to a folder is accepted as the
  // output folder.
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return "does not exist";
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  return nullptr;
}

// Status 2: the arguments (or what they name) cannot be used.
int UsageError(const std::string& message, bool point_to_help = false) {
  std::cerr << "mirelo-convert: " << message << "\n";
  if (point_to_help) std::cerr << "\nTry 'mirelo-convert --help' for the options.\n";
  return 2;
}

// Completes a message that begins "the folder". The list is compared as a whole, so the default
// pattern typed by hand reads the same as no --include at all; patterns *.bmp and *.jpg give
// "holds no files matching *.bmp or *.jpg".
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
  // Taken before the options are parsed, so the summary's time covers listing and planning as well
  // as converting. A steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    return UsageError(e.what(), true);
  }
  // Answered before the output folder is looked at, so --help needs no usable folder.
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (const char* problem = options.ToStandardOutput() ? nullptr : OutputFolderProblem(options.output_folder))
    return UsageError("the output folder " + options.output_folder + " " + problem);

  // Before any other thread starts, so that every thread leaves the signals
  // to the one that removes the temporaries.
  RemoveTemporariesOnSignals();
  // Formats (and every shared table) are set up before any worker starts.
  RegisterImageFormats();
  // The destructor runs on each return below, the early error returns included. Objects declared
  // later, such as the budget and the report, are destroyed before it.
  struct Unregister {
    ~Unregister() { UnregisterImageFormats(); }
  } unregister;
  // A palette that cannot be read ends the run with status 2 before any input is converted.
  if (!options.palette_file.empty()) {
    try {
      options.encoder.gif.custom_palette = ReadPaletteFile(options.palette_file);
    } catch (const std::exception& e) {
      return UsageError(e.what());
    }
  }
  std::vector<std::string> listed;
  if (!options.files_from.empty()) {
    try {
      listed = ReadInputList(options.files_from, options.null_separated);
    } catch (const std::exception& e) {
      return UsageError(e.what());
    }
  }
  const ExpandedInputs inputs = ExpandInputs(options, listed);
  // No files at all passes this test: a lone folder without matches is reported below and leads to
  // status 1, not 2.
  if (options.ToStandardOutput() && inputs.files.size() > 1)
    return UsageError("-o - writes one picture to standard output, but the inputs hold " +
                      std::to_string(inputs.files.size()) + " files");
  ReportSummary summary;
  // Each problem is printed at once and also kept, because the kept list decides the exit status
  // even when no JSON is asked for.
  for (const std::string& folder : inputs.folders_without_matches) {
    std::fprintf(stderr, "mirelo-convert: %s: the folder %s\n", folder.c_str(), NoMatchText(options).c_str());
    summary.problems.push_back(folder + ": the folder " + NoMatchText(options));
  }
  for (const std::string& problem : inputs.unreadable_folders) {
    std::fprintf(stderr, "mirelo-convert: %s (the folder could not be read)\n", problem.c_str());
    summary.problems.push_back(problem + " (the folder could not be read)");
  }
  const Batch batch = PlanBatch(inputs.files, options);
  // hardware_concurrency may return 0 when the number of cores is unknown; at least one worker is
  // needed.
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  MemoryBudget budget(options.memory_limit != 0 ? options.memory_limit : DefaultMemoryLimit());
  // Standard output carries nothing but the picture or the JSON report when
  // it has one of them to carry; the lines it would show go to standard
  // error then.
  const bool json = options.report == ReportFormat::kJson;
  std::FILE* lines_out = json || options.ToStandardOutput() ? stderr : stdout;
  ProgressReport report(lines_out, stderr, ::isatty(STDERR_FILENO) != 0, options.verbosity, options.dry_run,
                        batch.files.size());
  ConvertAll(batch, options, jobs, budget, [&](const FileResult& result, size_t done) {
    report.FileDone(result, done);
    if (json) {
      std::fprintf(stdout, "%s\n", JsonFileLine(result, options.dry_run).c_str());
      // Output to a pipe is buffered in blocks, so without the flush a reader would see the line
      // long after its file was done.
      std::fflush(stdout);
    }
  });
  report.Finish();
  // Skipped files do not count against the run, but a folder problem does, even if every file was
  // converted.
  const int status = report.Failed() == 0 && summary.problems.empty() ? 0 : 1;
  if (json) {
    summary.files = batch.files.size();
    summary.failed = report.Failed();
    summary.skipped = report.Skipped();
    // What neither failed nor was skipped: 10 files with 1 failed and 2 skipped leave 7, counted
    // as planned in a dry run and as written otherwise. The other count stays 0.
    const size_t done = summary.files - summary.failed - summary.skipped;
    if (options.dry_run) {
      summary.planned = done;
    } else {
      summary.written = done;
    }
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    summary.shard = options.shard;
    summary.exit_status = status;
    std::fprintf(stdout, "%s\n", JsonSummaryLine(summary).c_str());
    std::fflush(stdout);
  }
  return status;
}
