// Command-line options of mirelo-convert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelo::cli {

enum class OutputFormat { kJpeg, kPng, kGif, kBmp };

struct Options {
  OutputFormat format = OutputFormat::kJpeg;
  int angle = 0;
  bool grayscale = false;
  unsigned jobs = 0;  // 0: one per core
  uint64_t memory_limit = 0;  // bytes; 0: DefaultMemoryLimit()
  std::string output_folder;
  std::vector<std::string> inputs;
  bool help = false;
};

// Parses the arguments (without the program name); raises std::runtime_error
// with a one-line message for anything it cannot accept.
Options ParseOptions(const std::vector<std::string>& arguments);

const char* UsageText();

}  // namespace mirelo::cli
