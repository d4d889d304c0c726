// --report json: one JSON object per input on standard output (JSON Lines)
// as each is done, and a summary object last, for scripts that want to know
// what happened to every file; human messages stay on standard error.
//
//   {"type":"file","input":"in/a.bmp","output":"out/a.png","status":"written",
//    "bytes":1234,"milliseconds":5.021,"error":null}
//   {"type":"summary","files":1,"written":1,"skipped":0,"failed":0,"planned":0,
//    "milliseconds":6.2,"shard":"1/1","problems":[],"exit_status":0}
//
// status is "written", "skipped" (--no-clobber), "failed" or "planned"
// (--dry-run). Paths are bytes on Linux and need not be UTF-8, which JSON
// text must be: a path that is not valid UTF-8 is written with each invalid
// byte replaced by U+FFFD, and its exact bytes follow as an array of numbers
// under the key with "_bytes" appended ("input_bytes", "output_bytes").
// Error texts are written the same way, without the bytes.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/shard.h"

namespace mirelo::cli {

struct ReportSummary {
  size_t files = 0;
  size_t written = 0;
  size_t skipped = 0;
  size_t failed = 0;
  size_t planned = 0;
  double seconds = 0;
  Shard shard;
  // Inputs that are not files and failed as a whole (a FOLDER without
  // matching files, a folder that could not be read), with the reason.
  std::vector<std::string> problems;
  int exit_status = 0;
};

// The line for one file, without its newline.
std::string JsonFileLine(const FileResult& result, bool dry_run);
std::string JsonSummaryLine(const ReportSummary& summary);

// "written", "skipped", "failed" or "planned".
const char* StatusOf(const FileResult& result, bool dry_run);

}  // namespace mirelo::cli
