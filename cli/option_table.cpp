/*
 * Holds the option rows and the fixed texts that describe the program, as plain text without
 * markup. The rows are built once, on the first call of OptionDocs(), and handed out by reference;
 * ManPage and BashCompletion loop over them and pick a group's rows by comparing the group field.
 * Some facts are typed in more than one place, such as the list of output kinds and a few
 * defaults, so a change to one of them has to be carried through by hand.
 */
#include "cli/option_table.h"

#include "core/encoder_settings.h"

namespace mirelo::cli {

namespace {

// Each row fills OptionDoc by position: id, group, short name, long name, alias, value name, value
// kind, help, default, settings, words. A null value name makes a switch, whose value kind the
// completion does not look at. A kWord row needs settings or words, or the completion has nothing
// to offer. Within a group the rows appear in the manual in the order given here. The three using
// enum lines bring their names into one scope, so a name may not occur in two of those enums.
std::vector<OptionDoc> MakeOptionDocs() {
  using enum OptionId;
  using enum OptionGroup;
  using enum ValueKind;
  // Default settings objects supply the defaults shown for the encoder options, so a new default
  // there reaches the help by itself. The colour count is stored as a power of two: a depth of 8
  // is shown as 1 << 8 = 256. The other defaults are literals and must be changed together with
  // the code they describe, for example "*.bmp" with kDefaultInclude and "half of the memory
  // available" with DefaultMemoryLimit.
  const JpegEncoderSettings jpeg;
  const PngEncoderSettings png;
  const GifEncoderSettings gif;
  // A row per option, laid out by hand: the formatter would give each field
  // a line of its own.
  // clang-format off
  return {
      {kTo, kGeneral, nullptr, "--to", nullptr, "KIND", kWord,
       "the output kind: jpg, png, gif, or bmp (the decoded bitmap as it is); required", "", {},
       {"jpg", "png", "gif", "bmp"}},
      {kOutput, kGeneral, "-o", "--output", nullptr, "DIR", kFolder,
       "the output folder, which must exist, or - to write the one picture converted to standard output; "
       "required",
       "", {}, {}},
      {kRotate, kGeneral, nullptr, "--rotate", nullptr, "ANGLE", kWord,
       "turn each picture clockwise by 90, 180 or 270 degrees first", "0", {}, {"90", "180", "270"}},
      {kRecursive, kGeneral, "-r", "--recursive", nullptr, nullptr, kText,
       "take the files of each FOLDER's sub-folders too; their outputs go to the same sub-folders under OUTDIR, "
       "made as needed",
       "off", {}, {}},
      {kInclude, kGeneral, nullptr, "--include", nullptr, "PATTERN", kText,
       "the files a FOLDER stands for: names that match PATTERN in any case, with *, ? and [...] as in the shell; "
       "repeat it for several patterns",
       "*.bmp", {}, {}},
      {kFilesFrom, kGeneral, nullptr, "--files-from", nullptr, "FILE", kFile,
       "take the inputs listed in FILE, one path a line, as FILEs and FOLDERs named on the command line; - reads "
       "the list from standard input",
       "", {}, {}},
      {kNull, kGeneral, "-0", "--null", nullptr, nullptr, kText,
       "the --files-from list is separated by NUL characters instead of newlines (find -print0), so that any "
       "name can be listed",
       "off", {}, {}},
      {kNoClobber, kGeneral, nullptr, "--no-clobber", nullptr, nullptr, kText,
       "leave an output file that exists as it is, and report its input as skipped", "off", {}, {}},
      {kDryRun, kGeneral, nullptr, "--dry-run", nullptr, nullptr, kText,
       "print each input and the file it would be written to; read and write nothing", "off", {}, {}},
      {kShard, kGeneral, nullptr, "--shard", nullptr, "K/N", kText,
       "convert only shard K of N (1 <= K <= N), for spreading one conversion over N machines: an input's shard "
       "follows from the FNV-1a hash of its path relative to the FOLDER it is in (a FILE's path as given), so "
       "every machine splits alike and the N shards convert every input once",
       "1/1", {}, {}},
      {kJobs, kGeneral, "-j", "--jobs", nullptr, "N", kText, "convert N files at a time", "one per core", {}, {}},
      {kMemoryLimit, kGeneral, nullptr, "--memory-limit", nullptr, "SIZE", kText,
       "the memory the pictures in flight may take, e.g. 512M or 2G; a file waits for room, and a picture that "
       "needs more than SIZE fails",
       "half of the memory available", {}, {}},
      {kReport, kGeneral, nullptr, "--report", nullptr, "FORMAT", kWord,
       "json: one JSON object per input on standard output as it is done (input, output, status written, "
       "skipped, failed or planned, bytes, milliseconds, error) and a summary object last; messages stay on "
       "standard error. A path that is not UTF-8 has U+FFFD for each bad byte and its exact bytes under "
       "input_bytes or output_bytes",
       "", {}, {"json"}},
      {kQuiet, kGeneral, "-q", "--quiet", nullptr, nullptr, kText,
       "report failed files only: no progress, no skipped files, no summary", "off", {}, {}},
      {kVerbose, kGeneral, "-v", "--verbose", nullptr, nullptr, kText,
       "print one line for each file written, with its size and the time it took", "off", {}, {}},
      {kHelp, kGeneral, "-h", "--help", nullptr, nullptr, kText, "show this text and stop", "", {}, {}},

      {kQuality, kJpeg, nullptr, "--quality", nullptr, "N", kText,
       "the quality from 1 (smallest file) to 100 (best picture); it scales the quantisation tables",
       std::to_string(jpeg.quality), {}, {}},
      {kProgressive, kJpeg, nullptr, "--progressive", nullptr, nullptr, kText,
       "write a progressive file (a coarse picture first, then refinements) instead of a baseline one",
       jpeg.progressive ? "on" : "off", {}, {}},
      {kGray, kJpeg, nullptr, "--gray", "--grey", nullptr, kText, "write 256 levels of grey", "off", {}, {}},

      {kFilter, kPng, nullptr, "--filter", nullptr, "FILTER", kWord,
       "the row filter; with a comma-separated list of them the writer chooses among those for each row, or "
       "none where no candidate repeats a byte",
       FilterListName(png.filters), FilterNames(), {}},
      {kLevel, kPng, nullptr, "--level", nullptr, "N", kText,
       "the zlib compression level, from 0 (stored) to 9 (smallest file)", std::to_string(png.zlib_level), {}, {}},
      {kInterlace, kPng, nullptr, "--interlace", nullptr, nullptr, kText, "write the picture Adam7-interlaced",
       png.interlace_kind != 0 ? "on" : "off", {}, {}},

      {kReduce, kGif, nullptr, "--reduce", nullptr, "METHOD", kWord,
       "the colours pictures are reduced to. Without --reduce, --colors, --palette and --dither a picture that "
       "has a colour table (1, 4 or 8 bits) keeps it, as in the window; with any of them every picture is reduced",
       SettingName(ReductionMethodNames(), gif.reduction_method), ReductionMethodNames(), {}},
      {kColors, kGif, nullptr, "--colors", "--colours", "N", kWord,
       "the number of colours of --reduce optimized: 2, 4, 8, 16, 32, 64, 128 or 256",
       std::to_string(1 << gif.reduction_depth), {}, {"2", "4", "8", "16", "32", "64", "128", "256"}},
      {kPalette, kGif, nullptr, "--palette", nullptr, "FILE", kFile,
       "the picture whose colour table --reduce palette maps onto: a 1-, 4- or 8-bit bitmap or a paletted PNG", "",
       {}, {}},
      {kDither, kGif, nullptr, "--dither", nullptr, "ENGINE", kWord,
       "spread the difference between each pixel and its colour over the pixels not yet reduced",
       SettingName(DitherEngineNames(), gif.dither_kind), DitherEngineNames(), {}},
  };
  // clang-format on
}

}  // namespace

const std::vector<OptionDoc>& OptionDocs() {
  // The language makes the first call build the table exactly once, even when several threads
  // arrive together, and the reference stays good until the program ends. The settings fields are
  // spans and own nothing, so the lists behind FilterNames(), ReductionMethodNames() and
  // DitherEngineNames() have to live as long as this table.
  static const std::vector<OptionDoc> docs = MakeOptionDocs();
  return docs;
}

// The default branch serves kGeneral and would also catch a group added later, which would then be
// headed "General" without a warning. A new group needs a case here and a place in kOptionGroups,
// or the manual leaves its options out.
const char* GroupTitle(OptionGroup group) {
  switch (group) {
    case OptionGroup::kJpeg: return "JPEG (--to jpg)";
    case OptionGroup::kPng: return "PNG (--to png)";
    case OptionGroup::kGif: return "GIF (--to gif)";
    default: return "General";
  }
}

// The parts that are null drop out together with their separators: --recursive gives "-r,
// --recursive" and --rotate gives "--rotate ANGLE". The alias is not shown. ManOptionHead lays out
// the same parts with roff fonts, so a change of layout belongs in both.
std::string OptionSynopsis(const OptionDoc& doc) {
  std::string text = doc.short_name != nullptr ? std::string(doc.short_name) + ", " : "";
  text += doc.long_name;
  if (doc.value_name != nullptr) text += std::string(" ") + doc.value_name;
  return text;
}

// The output kinds are typed out here, in the synopsis of ManPage, in the --to row and in the case
// statement of the completion script; a new kind has to be added to each.
const char* UsageLine() { return "mirelo-convert --to jpg|png|gif|bmp [OPTION]... -o OUTDIR|- INPUT..."; }

// Each element is one paragraph on a single line, without roff escapes: ManPage puts .PP before it
// and escapes it there, so an escape written here would be printed as text. The adjacent literals
// are joined by the compiler, so a comma in the wrong place would split a paragraph in two.
std::vector<std::string> DescriptionParagraphs() {
  return {
      "Converts pictures with the same routines as the Mirelo window, several at a time. Without the options of "
      "an output kind every file is written exactly as the window writes it.",
      "An INPUT is a FILE, a FOLDER or -. A FILE may be any picture Mirelo reads; a FOLDER stands for its files "
      "that match --include (\"*.bmp\" unless given). Each output takes its input's name with the new "
      "extension and replaces a file of that name in OUTDIR.",
      "Progress shows on a terminal; a failed file is named with its error, and the others are still converted. "
      "Ended by a signal, it first removes the files it was writing.",
      "A single picture goes through pipes: - as the INPUT reads it from standard input (its kind told by its "
      "first bytes), and -o - writes it to standard output; -o - takes exactly one input.",
  };
}

// Has to agree with main, which returns 2 through UsageError and otherwise 0 or 1, with 1 for any
// failed file or folder problem. The signal examples follow the rule given in the text: SIGINT is
// 2, so 128 + 2 = 130, and SIGTERM is 15, so 128 + 15 = 143.
std::string ExitStatusText() {
  return "0 when every file was written (or skipped with --no-clobber), or would be in a dry run; 1 when any "
         "failed or a FOLDER held no matching files or could not be read; 2 for bad arguments (an unknown option "
         "or value, a missing output folder, a --files-from list that cannot be read, several inputs with -o -); "
         "128 + the signal's number (130 for SIGINT, 143 for SIGTERM) when a signal ended it, after it removed "
         "the files it was writing.";
}

// ManPage prints the explanation first and adds a colon to it, so an explanation carries no
// closing full stop. The command goes into a block where lines are not filled, so it must be one
// line, with its pieces joined by spaces inside the literals.
std::span<const Example> Examples() {
  // Static storage is what keeps the returned span valid, since a span just points at the array; a
  // plain local array would be gone when the function returns.
  static constexpr Example kExamples[] = {
      {"mirelo-convert --to jpg --quality 75 --progressive -o out photos",
       "every bitmap in photos as a progressive JPEG of quality 75 in out"},
      {"mirelo-convert --to png --filter adaptive --level 9 --interlace -r --include '*.bmp' --include '*.jpg' "
       "-o out scans",
       "the bitmaps and JPEG files of scans and all its sub-folders as small interlaced PNG files in the same "
       "sub-folders of out"},
      {"find photos -name '*.bmp' -newer stamp -print0 | mirelo-convert --to jpg --files-from - -0 --report json "
       "-o out > report.jsonl",
       "the bitmaps changed since stamp was touched, whatever their names, with a JSON line for each"},
      {"mirelo-convert --to png --rotate 90 -o - - < scan.bmp > scan.png",
       "one picture from standard input, turned, to standard output"},
      {"mirelo-convert --to gif --reduce optimized --colors 64 --dither floyd-steinberg --no-clobber -o out a.bmp "
       "b.png",
       "two pictures as GIF files of 64 colours chosen for each, dithered, leaving files already in out alone"},
  };
  // The span takes its length from the array, so an example can be added or removed without a
  // count to update.
  return kExamples;
}

}  // namespace mirelo::cli
