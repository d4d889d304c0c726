// The help text, the manual page and the bash completion, which are all made
// from the option table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/manual.h"
#include "cli/option_table.h"
#include "cli/options.h"
#include "tests/support/temp_folder.h"

namespace mirelo::cli {
namespace {

using testing::TempFolder;

// A file that cannot be opened reads as an empty string, so a comparison with generated text then
// fails instead of throwing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command and returns what it printed; `status` gets its exit
// status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  // Output longer than the buffer arrives in pieces, and just the n bytes read are appended each
  // time, so the text needs no terminating zero.
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // pclose waits for the command to end before it returns the status. The caller that asks for it
  // compares it with 0, which means success.
  const int end = ::pclose(pipe);
  if (status != nullptr) *status = end;
  return output;
}

TEST(HelpText, ListsEveryOptionUnderItsOutputKindWithItsDefault) {
  const std::string help = UsageText();
  // The line breaks on both sides make each search match a heading that fills its whole line, not
  // a mention of the option inside some help text.
  const size_t jpeg = help.find("\nJPEG (--to jpg):\n");
  const size_t png = help.find("\nPNG (--to png):\n");
  const size_t gif = help.find("\nGIF (--to gif):\n");
  const size_t end = help.find("\nExit status:\n");
  // A heading that is not found gives npos, the largest size_t, which fails as the left side of a
  // comparison. These are ASSERTs because the offsets serve as group bounds below.
  ASSERT_LT(help.find("\nGeneral:\n"), jpeg);
  ASSERT_LT(jpeg, png);
  ASSERT_LT(png, gif);
  ASSERT_LT(gif, end);
  // The window's settings, as the defaults.
  for (const char* line : {"  --quality N           the quality", "  --rotate ANGLE        turn",
                           "  --filter FILTER       the row filter", "  --reduce METHOD       the colours"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  for (const char* shown : {"(default: 90)", "(default: sub)", "(default: 7)", "(default: web216)", "(default: none)",
                            "(default: 256)", "(default: *.bmp)", "(default: one per core)"})
    EXPECT_NE(help.find(shown), std::string::npos) << shown;
  for (const OptionDoc& doc : OptionDocs()) {
    // The two leading spaces and the trailing one pin the match to an entry of the list, so a
    // synopsis that merely begins another one is not taken for it.
    const size_t at = help.find("  " + OptionSynopsis(doc) + " ");
    ASSERT_NE(at, std::string::npos) << doc.long_name;
    // A group runs from its own heading to the next one. A general option falls through to 0 and
    // must stand before the JPEG heading.
    const size_t group_start = doc.group == OptionGroup::kJpeg  ? jpeg
                               : doc.group == OptionGroup::kPng ? png
                               : doc.group == OptionGroup::kGif ? gif
                                                                : 0;
    const size_t group_end = doc.group == OptionGroup::kJpeg  ? png
                             : doc.group == OptionGroup::kPng ? gif
                             : doc.group == OptionGroup::kGif ? end
                                                              : jpeg;
    EXPECT_TRUE(at > group_start && at < group_end) << doc.long_name;
    // The search starts at the option's own entry, so a setting name that appears earlier in the
    // text does not count. Settings without help text are not looked for.
    for (const NamedSetting& setting : doc.settings) {
      if (setting.help == nullptr) continue;
      EXPECT_NE(help.find(setting.name, at), std::string::npos) << setting.name;
    }
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(ManPage, GroffFormatsItWithoutWarningsAndShowsEveryOption) {
  TempFolder folder;
  const std::string page = folder / "mirelo-convert.1";
  // The temporary stream is closed at the end of this statement, so the page is completely on disk
  // before groff opens it.
  std::ofstream(page) << ManPage("1.70");
  int status = 0;
  // -ww turns on all warnings and -z drops the formatted page, so whatever comes through the pipe
  // is a diagnostic.
  const std::string warnings = Shell("groff -man -Tutf8 -ww -z " + page + " 2>&1", &status);
  if (status != 0 && warnings.find("not found") != std::string::npos) GTEST_SKIP() << "no groff here";
  EXPECT_EQ(warnings, "");
  // The options after -P go to the terminal driver and switch off bold, underline and
  // overstriking, which would otherwise put control characters between the letters searched for.
  const std::string shown = Shell("groff -man -Tascii -P-cbou " + page + " 2>/dev/null");
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXAMPLES", "EXIT STATUS"})
    EXPECT_NE(shown.find(std::string("\n") + heading), std::string::npos) << heading;
  for (const OptionDoc& doc : OptionDocs())
    EXPECT_NE(shown.find(OptionSynopsis(doc)), std::string::npos) << doc.long_name;
  // The first 40 characters are enough to recognise a command, and a line break that groff puts
  // further along does not matter.
  for (const Example& example : Examples())
    EXPECT_NE(shown.find(std::string(example.command).substr(0, 40)), std::string::npos) << example.command;
}

TEST(ManPage, TheBuildMakesAndInstallsTheSame) {
  // The files from the build must match byte for byte what the functions return now, so a build
  // that left an outdated file behind fails here.
  EXPECT_EQ(ReadText(MIRELO_CONVERT_MAN), ManPage(MIRELO_VERSION));
  EXPECT_EQ(ReadText(MIRELO_CONVERT_COMPLETION), BashCompletion());
}

// What the completion offers for the words typed so far (the last one being
// completed), one word per line, sorted.
std::string Complete(const std::string& script, const std::string& words, const std::string& folder) {
  // Bash sets COMP_WORDS and COMP_CWORD before it calls a completion function, and this does the
  // same by hand. The words are pasted in as shell text, so a trailing "" stays an empty last
  // word. For "mirelo-convert --to png --fi" there are four words and the index is 3.
  return Shell("cd " + folder + " && bash -c 'source " + script + "; COMP_WORDS=(" + words +
               "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _mirelo_convert; "
               "printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort' 2>&1");
}

TEST(BashCompletion, OffersTheOptionsOfTheChosenKindAndTheWordsOfEachValue) {
  TempFolder folder;
  const std::string script = folder / "completion.bash";
  std::ofstream(script) << BashCompletion();
  // One folder and one file share the prefix "out", which shows that -o is offered folders while
  // an input is offered both.
  std::filesystem::create_directory(folder / "outdir");
  std::ofstream(folder / "outfile.bmp") << "x";
  struct Case {
    std::string words;
    std::string offered;
  };
  // The offers are in text order, so 128 comes before 16. With nothing to offer, printf still
  // prints one empty line, which is why the last case expects a lone line break.
  const Case cases[] = {
      {"mirelo-convert --to \"\"", "bmp\ngif\njpg\npng\n"},
      {"mirelo-convert --to png --fi", "--files-from\n--filter\n"},
      {"mirelo-convert --to png --filter a", "adaptive\naverage\n"},
      {"mirelo-convert --to gif --reduce opt", "optimized\noptimized-static\n"},
      {"mirelo-convert --to gif --dither s", "sierra\nstevenson-arce\nstucki\n"},
      {"mirelo-convert --to gif --colors 1", "128\n16\n"},
      {"mirelo-convert --to jpg --p", "--progressive\n"},
      {"mirelo-convert --to jpg --fil", "--files-from\n"},  // --filter is PNG's
      {"mirelo-convert --to jpg --report \"\"", "json\n"},
      {"mirelo-convert --to bmp --qu", "--quiet\n"},  // not --quality
      {"mirelo-convert --qu", "--quality\n--quiet\n"},
      {"mirelo-convert --to jpg -o out", "outdir\n"},
      {"mirelo-convert --to jpg -o outdir out", "outdir\noutfile.bmp\n"},
      {"mirelo-convert --to jpg --quality \"\"", "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Complete(script, c.words, folder.Path()), c.offered) << c.words;
}

}  // namespace
}  // namespace mirelo::cli
