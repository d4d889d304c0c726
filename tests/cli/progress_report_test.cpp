// What the converter tells while it runs, for each verbosity, on a terminal
// and on a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/progress_report.h"

namespace mirelo::cli {
namespace {

// A stream that keeps what is written to it.
class Captured {
 public:
  // A temporary file has no name to clean up and is removed when it is closed, which the
  // destructor does.
  Captured() : file_(std::tmpfile()) {}
  ~Captured() { std::fclose(file_); }
  // A copy would hold the same FILE, and the two destructors would close it twice.
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::FILE* File() { return file_; }
  // The stream is flushed and rewound first, since C requires this step between writing to a
  // stream and reading from it. Reading starts at the beginning, so the text is everything written
  // so far.
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

// The fixed 0.25 seconds makes the verbose line predictable: with 2048 bytes it ends in "(2.0 KiB,
// 0.25 s)".
FileResult Written(const char* input, const char* output, uint64_t bytes) {
  FileResult result;
  result.input = input;
  result.output = output;
  result.bytes = bytes;
  result.seconds = 0.25;
  return result;
}

// Sets nothing but the input and the error, so the report has to know a failure from the error
// text.
FileResult Failed(const char* input, const char* error) {
  FileResult result;
  result.input = input;
  result.error = error;
  return result;
}

// Looks like a written file of 0 bytes except for the flag, which must keep it out of the
// converted count.
FileResult Skipped(const char* input, const char* output) {
  FileResult result = Written(input, output, 0);
  result.skipped = true;
  return result;
}

struct Reported {
  std::string out, err;
  size_t failed = 0, skipped = 0;
};

// Plays one fixed run of three files: one converted, one failed, one skipped. The number after
// each result is how many are done so far. Finish comes before the texts are read, so that the
// summary is in them.
Reported Report(bool terminal, Verbosity verbosity, bool dry_run) {
  Captured out, err;
  ProgressReport report(out.File(), err.File(), terminal, verbosity, dry_run, 3);
  report.FileDone(Written("in/a.bmp", "out/a.png", 2048), 1);
  report.FileDone(Failed("in/b.bmp", "ビットマップイメージが不正です"), 2);
  report.FileDone(Skipped("in/c.bmp", "out/c.png"), 3);
  report.Finish();
  return {out.Text(), err.Text(), report.Failed(), report.Skipped()};
}

TEST(ProgressReport, OnAPipeFailuresAlwaysSkipsAndSummaryUnlessQuiet) {
  const std::string failure = "mirelo-convert: in/b.bmp: ビットマップイメージが不正です\n";
  const std::string skip = "mirelo-convert: in/c.bmp: skipped, out/c.png exists\n";
  const std::string summary = "1 of 3 files converted, 1 skipped, some failed\n";
  struct Case {
    Verbosity verbosity;
    bool dry_run;
    std::string out, err;
  };
  // Standard output gets the file lines with verbose or in a dry run, where they are the result
  // itself and stay even when quiet. Quiet drops the skip and the summary but keeps the failure.
  const Case cases[] = {
      {Verbosity::kNormal, false, "", failure + skip + summary},
      {Verbosity::kQuiet, false, "", failure},
      {Verbosity::kVerbose, false, "in/a.bmp -> out/a.png (2.0 KiB, 0.25 s)\n", failure + skip + summary},
      {Verbosity::kNormal, true, "in/a.bmp -> out/a.png\n",
       failure + skip + "1 of 3 files would be converted, 1 skipped, some failed\n"},
      {Verbosity::kQuiet, true, "in/a.bmp -> out/a.png\n", failure},
  };
  for (const Case& c : cases) {
    const Reported run = Report(false, c.verbosity, c.dry_run);
    EXPECT_EQ(run.out, c.out) << static_cast<int>(c.verbosity) << c.dry_run;
    EXPECT_EQ(run.err, c.err) << static_cast<int>(c.verbosity) << c.dry_run;
    EXPECT_EQ(run.failed, 1u);
    EXPECT_EQ(run.skipped, 1u);
  }
}

TEST(ProgressReport, OnATerminalAProgressLineWithTimeLeftThatEachMessageClears) {
  const Reported run = Report(true, Verbosity::kNormal, false);
  EXPECT_EQ(run.out, "");
  // Return to the start of the line, then the terminal code that erases to its end, so that a
  // shorter text leaves nothing of a longer one behind.
  const std::string clear = "\r\033[K";
  // Position 0 means that the text begins with the progress line.
  EXPECT_EQ(run.err.find(clear + "[1/3] 0:00, about 0:00 left  in/a.bmp"), 0u) << run.err;
  // The progress line for b.bmp must be followed at once by the clearing code and then the message
  // about c.bmp, or the two would run together on screen.
  EXPECT_NE(run.err.find("[2/3] 0:00, about 0:00 left  in/b.bmp" + clear + "mirelo-convert: in/c.bmp: skipped"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(clear + "1 of 3 files converted, 1 skipped, some failed\n"), std::string::npos);
  // Quiet: no progress at all.
  EXPECT_EQ(Report(true, Verbosity::kQuiet, false).err, "mirelo-convert: in/b.bmp: ビットマップイメージが不正です\n");
}

// Hours appear once they are needed: 3723 is 3600 + 2 * 60 + 3 and gives 1:02:03, while 750 is 12
// * 60 + 30 and gives 12:30. A negative time shows as zero.
TEST(ProgressReport, ClockText) {
  EXPECT_EQ(ClockText(0), "0:00");
  EXPECT_EQ(ClockText(7.4), "0:07");
  EXPECT_EQ(ClockText(750), "12:30");
  EXPECT_EQ(ClockText(3723), "1:02:03");
  EXPECT_EQ(ClockText(-3), "0:00");
}

}  // namespace
}  // namespace mirelo::cli
