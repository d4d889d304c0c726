// Every option of mirelo-convert once: its names, its value, the output kind
// it belongs to, its default and its help. The parser, the help text, the
// manual page and the shell completion are all made from this table.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cli/codec_choices.h"

namespace mirelo::cli {

// One row of ids per option group, as the table lists them.
// clang-format off
enum class OptionId {
  kTo, kOutput, kRotate, kRecursive, kInclude, kFilesFrom, kNull, kNoClobber, kDryRun, kShard, kJobs, kMemoryLimit,
  kReport, kQuiet, kVerbose, kHelp,
  kQuality, kProgressive, kGray,
  kFilter, kLevel, kInterlace,
  kReduce, kColors, kPalette, kDither,
};
// clang-format on

// The output kind an option applies to; general options apply to all.
enum class OptionGroup { kGeneral, kJpeg, kPng, kGif };
// The order the help and the manual list the groups in.
inline constexpr OptionGroup kOptionGroups[] = {OptionGroup::kGeneral, OptionGroup::kJpeg, OptionGroup::kPng,
                                                OptionGroup::kGif};

// What the shell completes after an option that takes a value.
enum class ValueKind { kText, kWord, kFile, kFolder };

struct OptionDoc {
  OptionId id;
  OptionGroup group;
  const char* short_name;  // "-j", or null
  const char* long_name;   // "--jobs"
  const char* alias;       // another long name, accepted but not listed; or null
  const char* value_name;  // "N"; null for a switch
  ValueKind value_kind;
  std::string help;
  std::string default_text;  // shown as "(default: …)"; empty for none
  // Words the value may be, listed with their help below the option (named
  // settings) or completed only (plain words).
  std::span<const NamedSetting> settings;
  std::vector<std::string> words;
};

const std::vector<OptionDoc>& OptionDocs();

// "JPEG (--to jpg)", for the help's group headings and messages.
const char* GroupTitle(OptionGroup group);
// "-j, --jobs N" as the help lists it.
std::string OptionSynopsis(const OptionDoc& doc);

// The program's one-line usage and the paragraphs that open the help.
const char* UsageLine();
std::vector<std::string> DescriptionParagraphs();
std::string ExitStatusText();

// One example command for each output kind, for the manual and the README.
struct Example {
  const char* command;
  const char* explanation;
};
std::span<const Example> Examples();

}  // namespace mirelo::cli
