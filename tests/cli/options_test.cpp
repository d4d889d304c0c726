// Argument parsing of mirelo-convert.
#include <gtest/gtest.h>

#include <stdexcept>

#include "cli/options.h"

namespace mirelo::cli {
namespace {

TEST(Options, ParsesEveryOption) {
  const Options o = ParseOptions(
      {"--to", "gif", "--rotate", "270", "--gray", "-j", "3", "--memory-limit", "2G", "-o", "/out", "a.bmp", "dir"});
  EXPECT_EQ(o.format, OutputFormat::kGif);
  EXPECT_EQ(o.angle, 270);
  EXPECT_TRUE(o.grayscale);
  EXPECT_EQ(o.jobs, 3u);
  EXPECT_EQ(o.memory_limit, uint64_t{2} << 30);
  EXPECT_EQ(o.output_folder, "/out");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.bmp", "dir"}));
  EXPECT_EQ(ParseOptions({"--to", "bmp", "-j2", "-o", "o", "--", "-x.bmp"}).inputs, std::vector<std::string>{"-x.bmp"});
  EXPECT_TRUE(ParseOptions({"--help"}).help);
}

TEST(Options, RefusesWhatItCannotDo) {
  const std::vector<std::vector<std::string>> bad = {
      {"-o", "o", "a.bmp"},                              // no --to
      {"--to", "tiff", "-o", "o", "a.bmp"},              // unknown format
      {"--to", "jpg", "a.bmp"},                          // no output folder
      {"--to", "jpg", "-o", "o"},                        // no inputs
      {"--to", "jpg", "--rotate", "45", "-o", "o", "a"},  // angle
      {"--to", "jpg", "-j", "0", "-o", "o", "a"},        // jobs
      {"--to", "jpg", "-o", "o", "--fast", "a"},         // unknown option
      {"--to", "jpg", "--memory-limit", "lots", "-o", "o", "a"},  // size
      {"--to"},                                          // missing value
  };
  for (const auto& args : bad) EXPECT_THROW(ParseOptions(args), std::runtime_error) << args[0];
}

}  // namespace
}  // namespace mirelo::cli
