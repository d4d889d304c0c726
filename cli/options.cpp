/*
 * Turns the argument list into a checked Options value in two stages. ParseOptions first walks the
 * arguments once: FindOption matches each option against the option table, Apply converts and
 * stores its value, and the table entry is recorded in Given. CheckTogether, with CheckStreams,
 * then judges combinations, which has to wait until the walk is over because options may come in
 * any order. Rejections go through Refuse, which throws, so no half-filled Options reaches the
 * caller.
 */
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "cli/memory_budget.h"
#include "cli/option_table.h"

namespace mirelo::cli {

namespace {

// Being [[noreturn]], it lets the parsers below end in a call to it with no return value after it.
[[noreturn]] void Refuse(const std::string& message) { throw std::runtime_error(message); }

// Accepts plain decimal digits only. std::stol by itself would skip leading blanks, take a sign
// and stop quietly at the first other character: "80x" gives used = 2 against a size of 3 and is
// refused.
long ParseWhole(const std::string& text, long low, long high, const std::string& option) {
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    // Text that is no number or is too large for a long lands here; zero cannot equal the length
    // of a non-empty text, so the test below refuses it.
    used = 0;
  }
  if (text.empty() || used != text.size() || !std::isdigit(static_cast<unsigned char>(text[0])) || value < low ||
      value > high)
    Refuse(option + " expects a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
           text + "'");
  return value;
}

int ParseSetting(std::span<const NamedSetting> names, const std::string& text, const std::string& option) {
  const std::optional<int> value = FindSetting(names, text);
  if (!value) Refuse(option + " expects one of " + ListedNames(names, ", ") + ", not '" + text + "'");
  return *value;
}

// 2^depth colours for the octree palette.
int32_t ParseColorCount(const std::string& text, const std::string& option) {
  // Returns the exponent, not the count: "64" matches 1 << 6 and gives 6. Comparing as text also
  // refuses "064" and "+64".
  for (int32_t depth = 1; depth <= 8; ++depth)
    if (text == std::to_string(1 << depth)) return depth;
  Refuse(option + " expects a power of two from 2 to 256 (2, 4, 8, 16, 32, 64, 128, 256), not '" + text + "'");
}

OutputFormat ParseFormat(const std::string& text) {
  if (text == "jpg" || text == "jpeg") return OutputFormat::kJpeg;
  if (text == "png") return OutputFormat::kPng;
  if (text == "gif") return OutputFormat::kGif;
  if (text == "bmp") return OutputFormat::kBmp;
  Refuse("--to expects jpg, png, gif or bmp, not '" + text + "'");
}

int ParseAngle(const std::string& text) {
  for (int angle : {0, 90, 180, 270})
    if (text == std::to_string(angle)) return angle;
  Refuse("--rotate expects 90, 180 or 270, not '" + text + "'");
}

// BMP falls to kGeneral, so with --to bmp CheckTogether refuses the options of the JPEG, PNG and
// GIF groups alike.
OptionGroup GroupOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kJpeg: return OptionGroup::kJpeg;
    case OutputFormat::kPng: return OptionGroup::kPng;
    case OutputFormat::kGif: return OptionGroup::kGif;
    default: return OptionGroup::kGeneral;
  }
}

const char* FormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::kJpeg: return "jpg";
    case OutputFormat::kPng: return "png";
    case OutputFormat::kGif: return "gif";
    default: return "bmp";
  }
}

// The option an argument names ("--quality", "--quality=80", "-j", "-j4"),
// with the value written into the same argument when there is one.
struct NamedOption {
  // Points to an entry of the option table. It is set whenever FindOption returns, so ParseOptions
  // dereferences it unchecked.
  const OptionDoc* doc = nullptr;
  std::string spelled;  // as written, for messages
  // Without a value when the argument carries none. "--quality=" holds an empty string instead,
  // and the next argument is then not taken as the value.
  std::optional<std::string> attached;
};

NamedOption FindOption(const std::string& arg) {
  NamedOption found;
  std::string name = arg;
  if (arg.rfind("--", 0) == 0) {
    // The first equals sign splits, so a value may contain others: "--include=a=b" attaches "a=b".
    const size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      found.attached = arg.substr(equals + 1);
    }
  } else if (arg.size() > 2) {
    // A short option with its value attached, as in "-j4".
    name = arg.substr(0, 2);
    // Everything after the second character is the value, an equals sign included: "-j=4" attaches
    // "=4", which ParseWhole refuses.
    found.attached = arg.substr(2);
  }
  found.spelled = name;
  for (const OptionDoc& doc : OptionDocs()) {
    const bool named = name == doc.long_name || (doc.alias != nullptr && name == doc.alias) ||
                       (doc.short_name != nullptr && name == doc.short_name);
    if (!named) continue;
    if (found.attached && doc.value_name == nullptr) {
      if (arg.rfind("--", 0) == 0) Refuse(name + " takes no value");
      break;  // "-rq" and the like: not understood
    }
    found.doc = &doc;
    return found;
  }
  Refuse("unknown option '" + arg + "'");
}

// What was given, for the checks that need the whole command line.
struct Given {
  // Table entries in the order given, repeats included. Options alone cannot tell what was given,
  // since a stored value may equal the default or have been overwritten: -q followed by -v leaves
  // only kVerbose.
  std::vector<const OptionDoc*> options;
  bool Has(OptionId id) const {
    for (const OptionDoc* doc : options)
      if (doc->id == id) return true;
    return false;
  }
};

// Stores one option; `value` is empty for an option that takes none. A repeated option overwrites
// its earlier value, so the last one wins, except --include, which adds to a list. Rules between
// options are left to CheckTogether, because a later argument may still change what an earlier one
// is judged against.
void Apply(const OptionDoc& doc, const std::string& spelled, const std::string& value, Options& options) {
  GifEncoderSettings& gif = options.encoder.gif;
  switch (doc.id) {
    case OptionId::kTo: options.format = ParseFormat(value); break;
    case OptionId::kOutput: options.output_folder = value; break;
    case OptionId::kRotate: options.angle = ParseAngle(value); break;
    case OptionId::kRecursive: options.recursive = true; break;
    case OptionId::kInclude:
      if (value.empty()) Refuse("--include expects a pattern such as \"*.png\"");
      options.include_patterns.push_back(value);
      break;
    case OptionId::kFilesFrom:
      if (value.empty()) Refuse("--files-from expects a file, or - for standard input");
      options.files_from = value;
      break;
    case OptionId::kNull: options.null_separated = true; break;
    case OptionId::kShard: {
      const std::optional<Shard> shard = ParseShard(value);
      if (!shard)
        Refuse("--shard expects K/N, two whole numbers with 1 <= K <= N <= " + std::to_string(kMaxShards) + ", not '" +
               value + "'");
      options.shard = *shard;
      break;
    }
    case OptionId::kReport:
      if (value != "json") Refuse("--report expects json, not '" + value + "'");
      options.report = ReportFormat::kJson;
      break;
    case OptionId::kNoClobber: options.no_clobber = true; break;
    case OptionId::kDryRun: options.dry_run = true; break;
    // The range starts at 1 because Options keeps 0 for one job per core.
    case OptionId::kJobs: options.jobs = static_cast<unsigned>(ParseWhole(value, 1, 1024, spelled)); break;
    case OptionId::kMemoryLimit: {
      const std::optional<uint64_t> bytes = ParseByteSize(value);
      if (!bytes) Refuse("--memory-limit expects a size such as 512M or 2G, not '" + value + "'");
      options.memory_limit = *bytes;
      break;
    }
    case OptionId::kQuiet: options.verbosity = Verbosity::kQuiet; break;
    case OptionId::kVerbose: options.verbosity = Verbosity::kVerbose; break;
    case OptionId::kHelp: options.help = true; break;
    case OptionId::kQuality: options.encoder.jpeg.quality = static_cast<int>(ParseWhole(value, 1, 100, spelled)); break;
    case OptionId::kProgressive: options.encoder.jpeg.progressive = true; break;
    case OptionId::kGray: options.grayscale = true; break;
    case OptionId::kFilter: {
      const std::optional<TFilterSet> filters = ParseFilterList(value);
      if (!filters)
        Refuse("--filter expects " + ListedNames(FilterNames(), ", ") + " or a comma-separated list of them, not '" +
               value + "'");
      options.encoder.png.filters = *filters;
      break;
    }
    case OptionId::kLevel:
      // The range check runs before the cast, so no larger number can wrap into the uint8_t.
      options.encoder.png.zlib_level = static_cast<uint8_t>(ParseWhole(value, 0, 9, spelled));
      break;
    case OptionId::kInterlace: options.encoder.png.interlace_kind = 1; break;
    case OptionId::kReduce:
      gif.reduction_method = static_cast<uint8_t>(ParseSetting(ReductionMethodNames(), value, spelled));
      break;
    case OptionId::kColors: gif.reduction_depth = ParseColorCount(value, spelled); break;
    case OptionId::kPalette: options.palette_file = value; break;
    case OptionId::kDither:
      gif.dither_kind = static_cast<uint8_t>(ParseSetting(DitherEngineNames(), value, spelled));
      break;
  }
}

// Standard input carries one thing (a list or a picture) and standard
// output one thing (a picture or the JSON report); a picture from standard
// input has no name for an output file.
void CheckStreams(const Given& given, const Options& options) {
  // Apply refuses an empty --files-from, so an empty path here means the option was not given.
  if (given.Has(OptionId::kNull) && options.files_from.empty()) Refuse("-0 applies to --files-from only");
  const auto piped_inputs = std::count(options.inputs.begin(), options.inputs.end(), kStandardStream);
  if (piped_inputs > 0 && options.files_from == kStandardStream)
    Refuse("standard input cannot carry both the --files-from list and a picture (-)");
  // Each "-" on the command line is an entry of its own, so "- -" counts 2.
  if (piped_inputs > 1) Refuse("standard input (-) can be read only once");
  if (!options.ToStandardOutput()) {
    if (piped_inputs > 0)
      Refuse(
          "a picture from standard input (-) has no name for an output file: write it to standard output "
          "with -o -");
    // The remaining checks concern -o - alone.
    return;
  }
  if (options.inputs.size() > 1)
    Refuse("-o - writes one picture to standard output, but " + std::to_string(options.inputs.size()) +
           " inputs were given");
  if (options.report == ReportFormat::kJson) Refuse("--report json and -o - would both write to standard output");
  if (given.Has(OptionId::kNoClobber)) Refuse("--no-clobber applies to an output folder, not to -o -");
}

// Options of another output kind, and GIF options that do not go with the
// chosen reduction, are refused rather than silently ignored.
void CheckTogether(const Given& given, Options& options) {
  const OptionGroup kind = GroupOf(options.format);
  for (const OptionDoc* doc : given.options)
    if (doc->group != OptionGroup::kGeneral && doc->group != kind)
      Refuse(std::string(doc->long_name) + " applies to " + GroupTitle(doc->group) + " only, not to --to " +
             FormatName(options.format));
  if (given.Has(OptionId::kQuiet) && given.Has(OptionId::kVerbose)) Refuse("-q and -v exclude each other");
  CheckStreams(given, options);

  GifEncoderSettings& gif = options.encoder.gif;
  // Names the method in force, whether given or default, so --colors without --reduce is judged
  // against the default method.
  const std::string method = "--reduce " + SettingName(ReductionMethodNames(), gif.reduction_method);
  if (given.Has(OptionId::kColors) && gif.reduction_method != kReduceOptimized)
    Refuse("--colors applies to --reduce optimized only, not to " + method);
  if (given.Has(OptionId::kPalette) && gif.reduction_method != kReduceCustomPalette)
    Refuse("--palette applies to --reduce palette only, not to " + method);
  // Looks at the path rather than at Given, so "--palette=" with nothing after it is caught as
  // well.
  if (gif.reduction_method == kReduceCustomPalette && options.palette_file.empty())
    Refuse("--reduce palette needs --palette FILE");
  if (given.Has(OptionId::kDither) && gif.reduction_method == kReduceNone)
    Refuse("--dither applies to a reduction, not to --reduce none");
  const bool asked = given.Has(OptionId::kReduce) || given.Has(OptionId::kColors) || given.Has(OptionId::kPalette) ||
                     given.Has(OptionId::kDither);
  // True only when one of the four options was given and there is a reduction to do: "--reduce
  // none" sets `asked` but still yields false. Storing this result is why `options` is not const
  // here.
  gif.reduce_paletted = asked && gif.reduction_method != kReduceNone;
}

}  // namespace

// With {"--to", "png", "-o", "out", "a.bmp"} the index visits 0, 2 and 4: both options consume the
// argument after them, and a.bmp becomes an input.
Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  Given given;
  bool own_patterns = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // Whatever follows "--" is an input, even with a leading dash; the + 1 leaves out the
    // separator itself.
    if (arg == "--") {
      options.inputs.insert(options.inputs.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                            arguments.end());
      break;
    }
    // A lone "-" is too short to be an option and becomes an input, where it equals
    // kStandardStream.
    if (arg.size() < 2 || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    const NamedOption named = FindOption(arg);
    const OptionDoc& doc = *named.doc;
    std::string value;
    if (doc.value_name != nullptr) {
      if (named.attached) {
        value = *named.attached;
      } else {
        if (i + 1 >= arguments.size()) Refuse(named.spelled + " needs a value");
        // The next argument is taken whatever it looks like, which is what makes "-o -" work.
        // "--quality -q" therefore takes "-q" as the value, and ParseWhole refuses it.
        value = arguments[++i];
      }
    }
    // The first --include replaces the default pattern.
    if (doc.id == OptionId::kInclude && !own_patterns) {
      // Must happen before Apply adds the new pattern, and only once; otherwise a second --include
      // would erase the first.
      options.include_patterns.clear();
      own_patterns = true;
    }
    Apply(doc, named.spelled, value, options);
    given.options.push_back(&doc);
  }
  // Help skips the required options and the combination checks. The arguments have all been parsed
  // by now, though, so a malformed one raises even beside --help.
  if (options.help) return options;
  // The format starts as kJpeg, so only Given can show that --to is missing. This comes before
  // CheckTogether, which judges the other options by the chosen format.
  if (!given.Has(OptionId::kTo)) Refuse("--to is required");
  if (options.output_folder.empty()) Refuse("-o OUTDIR is required");
  if (options.inputs.empty() && options.files_from.empty()) Refuse("no input files or folders given");
  CheckTogether(given, options);
  return options;
}

}  // namespace mirelo::cli
