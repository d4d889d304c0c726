/*
 * Prints the outcome of each file and a closing summary, and keeps a single progress line at the
 * bottom of a terminal. FileDone wipes that line, reports the file, counts it and draws the line
 * anew; Finish wipes it for good and sums up the counters. The counters have no lock, so calls
 * must not overlap.
 */
#include "cli/progress_report.h"

#include <cmath>

#include "cli/memory_budget.h"

namespace mirelo::cli {

// Rounds before splitting, so 59.6 becomes 60 and prints "1:00", never "0:60". 3723 gives 1, 62 %
// 60 = 2 and 3: "1:02:03".
std::string ClockText(double seconds) {
  const long whole = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

ProgressReport::ProgressReport(std::FILE* out, std::FILE* err, bool terminal, Verbosity verbosity, bool dry_run,
                               size_t total)
    : out_(out),
      err_(err),
      terminal_(terminal && verbosity != Verbosity::kQuiet),
      verbosity_(verbosity),
      dry_run_(dry_run),
      total_(total),
      start_(std::chrono::steady_clock::now()) {}

void ProgressReport::ClearProgress() {
  // Returns to the first column and erases to the end of the line.
  if (terminal_) std::fprintf(err_, "\r\033[K");
}

void ProgressReport::FileDone(const FileResult& result, size_t done) {
  ClearProgress();
  // Flushed before anything goes to `out_`, so that on a shared terminal the erasure comes first.
  std::fflush(err_);
  if (!result.error.empty()) {
    ++failed_;
    std::fprintf(err_, "mirelo-convert: %s: %s\n", result.input.c_str(), result.error.c_str());
  } else if (!result.warnings.empty()) {
    // Written all the same (--lenient): told even when quiet, as a failure
    // would be.
    ++with_warnings_;
    for (const std::string& warning : result.warnings)
      std::fprintf(err_, "mirelo-convert: %s: %s (written as far as it could be read, --lenient)\n",
                   result.input.c_str(), warning.c_str());
  } else if (result.skipped) {
    ++skipped_;
    if (verbosity_ != Verbosity::kQuiet)
      std::fprintf(err_, "mirelo-convert: %s: skipped, %s exists\n", result.input.c_str(), result.output.c_str());
  } else if (dry_run_) {
    std::fprintf(out_, "%s -> %s\n", result.input.c_str(), result.output.c_str());
  }
  if (result.error.empty() && !result.skipped && !dry_run_ && verbosity_ == Verbosity::kVerbose) {
    std::fprintf(out_, "%s -> %s (%s, %.2f s)\n", result.input.c_str(), result.output.c_str(),
                 ByteSizeText(result.bytes).c_str(), result.seconds);
  }
  std::fflush(out_);
  if (terminal_) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Average time per finished file times the files left: 30 s for 10 of 40 gives 90 s, "1:30".
    // `done` must lie between 1 and `total_`.
    const double left = elapsed / static_cast<double>(done) * static_cast<double>(total_ - done);
    std::fprintf(err_, "[%zu/%zu] %s, about %s left  %s", done, total_, ClockText(elapsed).c_str(),
                 ClockText(left).c_str(), result.input.c_str());
  }
  // The progress line has no newline, so it is flushed explicitly.
  std::fflush(err_);
}

void ProgressReport::Finish() {
  ClearProgress();
  // Quiet on success unless someone watches; scripts read the exit status.
  if (total_ != 0 && verbosity_ != Verbosity::kQuiet && (terminal_ || failed_ != 0 || with_warnings_ != 0)) {
    // Files with warnings count as converted: of 10 with 1 failed and 2 skipped, 7 remain.
    std::string summary = std::to_string(total_ - failed_ - skipped_) + " of " + std::to_string(total_) +
                          (dry_run_ ? " files would be converted" : " files converted");
    if (with_warnings_ != 0) summary += " (" + std::to_string(with_warnings_) + " with warnings)";
    if (skipped_ != 0) summary += ", " + std::to_string(skipped_) + " skipped";
    if (failed_ != 0) summary += ", some failed";
    std::fprintf(err_, "%s\n", summary.c_str());
  }
  std::fflush(err_);
}

}  // namespace mirelo::cli
