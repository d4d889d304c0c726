// What mirelo-convert tells while it runs: failed files and files written
// with warnings (--lenient) always, skipped files
// and a summary unless quiet, a progress line when someone watches (a
// terminal), a line for each file written when verbose, and in a dry run the
// file each input would be written to.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/batch.h"
#include "cli/options.h"

namespace mirelo::cli {

class ProgressReport {
 public:
  // Lines for the user go to `out` (files written, a dry run's list), the
  // rest to `err`; `terminal` tells that `err` is one. Nothing is owned.
  ProgressReport(std::FILE* out, std::FILE* err, bool terminal, Verbosity verbosity, bool dry_run, size_t total);

  // After each file, serialised, with the number finished so far.
  void FileDone(const FileResult& result, size_t done);
  // Clears the progress line and writes the summary.
  void Finish();

  size_t Failed() const { return failed_; }
  size_t Skipped() const { return skipped_; }
  size_t WithWarnings() const { return with_warnings_; }

 private:
  void ClearProgress();

  std::FILE* out_;
  std::FILE* err_;
  bool terminal_;
  Verbosity verbosity_;
  bool dry_run_;
  size_t total_;
  size_t failed_ = 0;
  size_t skipped_ = 0;
  size_t with_warnings_ = 0;  // written, but damaged (--lenient)
  std::chrono::steady_clock::time_point start_;
};

// "0:07", "12:30", "1:02:03".
std::string ClockText(double seconds);

}  // namespace mirelo::cli
