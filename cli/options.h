// Command-line options of mirelo-convert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/shard.h"
#include "core/encoder_settings.h"

namespace mirelo::cli {

enum class OutputFormat { kJpeg, kPng, kGif, kBmp };

enum class Verbosity { kQuiet, kNormal, kVerbose };

// What standard output carries besides a picture of -o -.
enum class ReportFormat { kText, kJson };

// "-" as an input reads the picture from standard input; as the output
// folder it writes the one picture to standard output.
inline constexpr const char* kStandardStream = "-";

inline constexpr const char* kDefaultInclude = "*.bmp";

struct Options {
  OutputFormat format = OutputFormat::kJpeg;
  int angle = 0;
  bool grayscale = false;
  // JPEG quality and progression, PNG filters, level and interlacing, GIF
  // reduction and dithering; the custom palette is read by the caller from
  // `palette_file`.
  EncoderSettings encoder;
  std::string palette_file;
  bool recursive = false;
  std::vector<std::string> include_patterns{kDefaultInclude};
  bool no_clobber = false;
  bool dry_run = false;
  Verbosity verbosity = Verbosity::kNormal;
  unsigned jobs = 0;          // 0: one per core
  uint64_t memory_limit = 0;  // bytes; 0: DefaultMemoryLimit()
  std::string output_folder;  // or kStandardStream
  std::vector<std::string> inputs;
  // --files-from: the list's path (kStandardStream for standard input),
  // read by the caller into more inputs; -0 separates it by NUL.
  std::string files_from;
  bool null_separated = false;
  ReportFormat report = ReportFormat::kText;
  Shard shard;
  bool help = false;

  bool ToStandardOutput() const { return output_folder == kStandardStream; }
};

// Parses the arguments (without the program name); raises std::runtime_error
// with a one-line message for anything it cannot accept, including an option
// of another output kind than --to's.
Options ParseOptions(const std::vector<std::string>& arguments);

// --help: every option with its default, grouped by output kind.
std::string UsageText();

}  // namespace mirelo::cli
