// Argument parsing of mirelo-convert.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>

#include "cli/codec_choices.h"
#include "cli/option_table.h"
#include "cli/options.h"
#include "gif/gifimage.h"
#include "jpeg/jpeg_image.h"
#include "png/pngimage.h"

namespace mirelo::cli {
namespace {

TEST(Options, ParsesEveryGeneralOption) {
  // Long and short options, flags and values are mixed in one call, and the two words that belong
  // to no option become the inputs.
  const Options o =
      ParseOptions({"--to",           "jpg",       "--rotate", "270",       "--gray", "-j",        "3",
                    "--memory-limit", "2G",        "-r",       "--include", "*.png",  "--include", "*.GIF",
                    "--no-clobber",   "--dry-run", "-v",       "-o",        "/out",   "a.bmp",     "dir"});
  EXPECT_EQ(o.format, OutputFormat::kJpeg);
  EXPECT_EQ(o.angle, 270);
  EXPECT_TRUE(o.grayscale);
  EXPECT_EQ(o.jobs, 3u);
  EXPECT_EQ(o.memory_limit, uint64_t{2} << 30);
  EXPECT_TRUE(o.recursive);
  // The first --include replaces the default pattern *.bmp and the next one is added to it. The
  // patterns keep their order and their case.
  EXPECT_EQ(o.include_patterns, (std::vector<std::string>{"*.png", "*.GIF"}));
  EXPECT_TRUE(o.no_clobber);
  EXPECT_TRUE(o.dry_run);
  EXPECT_EQ(o.verbosity, Verbosity::kVerbose);
  EXPECT_EQ(o.output_folder, "/out");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.bmp", "dir"}));
  // After "--" a word that begins with a dash is an input, not an option. The same call shows a
  // short option with its value attached, as in -j2.
  EXPECT_EQ(ParseOptions({"--to", "bmp", "-j2", "-o", "o", "--", "-x.bmp"}).inputs, std::vector<std::string>{"-x.bmp"});
  EXPECT_EQ(ParseOptions({"--to=bmp", "-oout", "--jobs=5", "-q", "a"}).output_folder, "out");
  EXPECT_EQ(ParseOptions({"--to=bmp", "-oout", "--jobs=5", "-q", "a"}).jobs, 5u);
  EXPECT_EQ(ParseOptions({"--to=bmp", "-oout", "-q", "a"}).verbosity, Verbosity::kQuiet);
  EXPECT_TRUE(ParseOptions({"--help"}).help);
  // Help wins over the checks that would refuse these words: there is no output folder, there are
  // no inputs, and --quality does not belong to PNG.
  EXPECT_TRUE(ParseOptions({"--to", "png", "--quality", "5", "-h"}).help);
}

// Without options every setting is the one a fresh encoder object has,
// which is what the window writes with.
TEST(Options, DefaultsAreTheEncodersOwn) {
  // All the encoder settings are checked for each kind, not just those of the chosen one, so
  // picking a kind must not change another codec's defaults.
  for (const char* kind : {"jpg", "png", "gif", "bmp"}) {
    const Options o = ParseOptions({"--to", kind, "-o", "o", "a"});
    // The expected values come from newly built encoder objects instead of literals, so a changed
    // default in a codec must be followed by the option parser or this test fails.
    const TJPEGImage jpeg;
    EXPECT_EQ(o.encoder.jpeg.quality, jpeg.CompressionQuality()) << kind;
    EXPECT_EQ(o.encoder.jpeg.progressive, jpeg.ProgressiveEncoding()) << kind;
    EXPECT_FALSE(o.grayscale);
    const TPNGObject png;
    EXPECT_EQ(o.encoder.png.filters, png.FilterChoice) << kind;
    EXPECT_EQ(o.encoder.png.zlib_level, png.ZlibLevel) << kind;
    EXPECT_EQ(o.encoder.png.interlace_kind, png.InterlaceKind) << kind;
    const TGIFImage gif;
    EXPECT_EQ(o.encoder.gif.reduction_method, gif.reductionMethod) << kind;
    EXPECT_EQ(o.encoder.gif.reduction_depth, gif.reductionDepth) << kind;
    EXPECT_EQ(o.encoder.gif.dither_kind, gif.ditherKind) << kind;
    EXPECT_EQ(o.encoder.gif.custom_palette, nullptr) << kind;
    // This flag stays off until a reduction or a dither is asked for by name. The default
    // reduction alone does not set it.
    EXPECT_FALSE(o.encoder.gif.reduce_paletted) << kind;
    EXPECT_EQ(o.include_patterns, std::vector<std::string>{"*.bmp"});
    EXPECT_FALSE(o.recursive || o.no_clobber || o.dry_run);
    EXPECT_EQ(o.verbosity, Verbosity::kNormal);
  }
}

TEST(Options, CodecSettingsByName) {
  using enum TFilterType;
  struct Case {
    std::vector<std::string> args;  // after "--to KIND -o o a"
    const char* kind;
    // Each case looks at just the fields its options should change. The untouched defaults are
    // covered by the test above.
    std::function<void(const EncoderSettings&)> check;
  };
  const Case cases[] = {
      {{"--quality", "1"}, "jpg", [](const EncoderSettings& e) { EXPECT_EQ(e.jpeg.quality, 1); }},
      {{"--quality=100", "--progressive"},
       "jpeg",
       [](const EncoderSettings& e) {
         EXPECT_EQ(e.jpeg.quality, 100);
         EXPECT_TRUE(e.jpeg.progressive);
       }},
      {{"--filter", "none"}, "png", [](const EncoderSettings& e) { EXPECT_EQ(e.png.filters, TFilterSet{None}); }},
      {{"--filter", "Paeth"}, "png", [](const EncoderSettings& e) { EXPECT_EQ(e.png.filters, TFilterSet{Paeth}); }},
      {{"--filter", "adaptive"}, "png", [](const EncoderSettings& e) { EXPECT_EQ(e.png.filters, TFilterSet::All()); }},
      {{"--filter", "up,average"},
       "png",
       [](const EncoderSettings& e) {
         EXPECT_EQ(e.png.filters, (TFilterSet{Up, Average}));
       }},
      {{"--level", "0", "--interlace"},
       "png",
       [](const EncoderSettings& e) {
         // Level 0 is a valid setting and must not be taken for a missing one.
         EXPECT_EQ(e.png.zlib_level, 0);
         EXPECT_EQ(e.png.interlace_kind, 1);
       }},
      {{"--level", "9"}, "png", [](const EncoderSettings& e) { EXPECT_EQ(e.png.zlib_level, 9); }},
      {{"--reduce", "none"},
       "gif",
       [](const EncoderSettings& e) {
         // The numbers follow the order in which the refusal message lists the names, counted from
         // 0: none is 0, mono is 4, web216 is 6, optimized is 7 and palette is 9.
         EXPECT_EQ(e.gif.reduction_method, 0);
         EXPECT_FALSE(e.gif.reduce_paletted);  // nothing to reduce: a colour table is kept
       }},
      {{"--reduce", "mono", "--dither", "jarvis"},
       "gif",
       [](const EncoderSettings& e) {
         EXPECT_EQ(e.gif.reduction_method, 4);
         EXPECT_EQ(e.gif.dither_kind, 4);
         EXPECT_TRUE(e.gif.reduce_paletted);
       }},
      {{"--reduce", "optimized", "--colors", "16"},
       "gif",
       [](const EncoderSettings& e) {
         EXPECT_EQ(e.gif.reduction_method, 7);
         // The depth is the exponent of the colour count, not the count itself: 16 colours are 2
         // to the power of 4, so 4 is stored. In the next case 2 colours give 1.
         EXPECT_EQ(e.gif.reduction_depth, 4);
       }},
      {{"--reduce=octree", "--colours=2"},
       "gif",
       [](const EncoderSettings& e) { EXPECT_EQ(e.gif.reduction_depth, 1); }},
      {{"--dither", "stevenson-arce"},
       "gif",
       [](const EncoderSettings& e) {
         EXPECT_EQ(e.gif.reduction_method, 6);  // the default palette, now for every picture
         EXPECT_EQ(e.gif.dither_kind, 5);
         EXPECT_TRUE(e.gif.reduce_paletted);
       }},
  };
  for (const Case& c : cases) {
    // The tested options go after the input "a", so these cases also rely on options being
    // accepted behind an input.
    std::vector<std::string> args = {"--to", c.kind, "-o", "o", "a"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The checks run inside lambdas, so the trace adds the option under test to any failure they
    // report.
    SCOPED_TRACE(c.args.front());
    c.check(ParseOptions(args).encoder);
  }
  // This case stands apart because the name of the palette file is kept in Options itself, while
  // the checks above see just the encoder settings. The reduction and the file have to be given
  // together, as the refusals below show.
  const Options palette = ParseOptions({"--to", "gif", "--reduce", "palette", "--palette", "p.bmp", "-o", "o", "a"});
  EXPECT_EQ(palette.encoder.gif.reduction_method, 9);
  EXPECT_EQ(palette.palette_file, "p.bmp");
}

TEST(Options, RefusesWhatItCannotDoAndSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    // A part of the expected text is enough, so long messages can be shortened to the piece that
    // matters.
    const char* message;
  };
  // Apart from the one mistake under test, the arguments are meant to be acceptable, so that no
  // other refusal comes first. Some cases put --grey or --dither before --to, so the check against
  // the output kind has to wait until all words are read. The message for --grey names the option
  // as --gray, its main spelling. Where --colors comes without --reduce, the message names web216,
  // the default reduction. Short flags cannot be joined, so -rq is unknown as a whole.
  const Case cases[] = {
      {{"-o", "o", "a.bmp"}, "--to is required"},
      {{"--to", "tiff", "-o", "o", "a.bmp"}, "--to expects jpg, png, gif or bmp, not 'tiff'"},
      {{"--to", "jpg", "a.bmp"}, "-o OUTDIR is required"},
      {{"--to", "jpg", "-o", "o"}, "no input files or folders given"},
      {{"--to", "jpg", "--rotate", "45", "-o", "o", "a"}, "--rotate expects 90, 180 or 270, not '45'"},
      {{"--to", "jpg", "-j", "0", "-o", "o", "a"}, "-j expects a whole number from 1 to 1024, not '0'"},
      {{"--to", "jpg", "-o", "o", "--fast", "a"}, "unknown option '--fast'"},
      {{"--to", "jpg", "-rq", "-o", "o", "a"}, "unknown option '-rq'"},
      {{"--to", "jpg", "--memory-limit", "lots", "-o", "o", "a"}, "--memory-limit expects a size"},
      {{"--to"}, "--to needs a value"},
      {{"--to", "jpg", "--dry-run=yes", "-o", "o", "a"}, "--dry-run takes no value"},
      {{"--to", "jpg", "-q", "-v", "-o", "o", "a"}, "-q and -v exclude each other"},
      {{"--to", "jpg", "--include", "", "-o", "o", "a"}, "--include expects a pattern"},
      // Values out of range.
      {{"--to", "jpg", "--quality", "0", "-o", "o", "a"}, "--quality expects a whole number from 1 to 100, not '0'"},
      {{"--to", "jpg", "--quality", "101", "-o", "o", "a"}, "from 1 to 100, not '101'"},
      {{"--to", "jpg", "--quality", "9x", "-o", "o", "a"}, "not '9x'"},
      {{"--to", "jpg", "--quality", "-5", "-o", "o", "a"}, "not '-5'"},
      {{"--to", "png", "--level", "10", "-o", "o", "a"}, "--level expects a whole number from 0 to 9, not '10'"},
      {{"--to", "png", "--filter", "best", "-o", "o", "a"},
       "--filter expects none, sub, up, average, paeth, adaptive or a comma-separated list of them, not 'best'"},
      {{"--to", "png", "--filter", "sub,", "-o", "o", "a"}, "not 'sub,'"},
      {{"--to", "gif", "--reduce", "web", "-o", "o", "a"},
       "--reduce expects one of none, static, halftone, gray4, mono, gray, web216, optimized, optimized-static, "
       "palette, not 'web'"},
      {{"--to", "gif", "--dither", "atkinson", "-o", "o", "a"}, "--dither expects one of none, floyd-steinberg"},
      {{"--to", "gif", "--reduce", "optimized", "--colors", "100", "-o", "o", "a"},
       "--colors expects a power of two from 2 to 256 (2, 4, 8, 16, 32, 64, 128, 256), not '100'"},
      {{"--to", "gif", "--reduce", "optimized", "--colors", "1", "-o", "o", "a"}, "not '1'"},
      // Options of another output kind.
      {{"--to", "png", "--quality", "80", "-o", "o", "a"},
       "--quality applies to JPEG (--to jpg) only, not to --to png"},
      {{"--to", "gif", "--progressive", "-o", "o", "a"},
       "--progressive applies to JPEG (--to jpg) only, not to --to gif"},
      {{"--grey", "--to", "png", "-o", "o", "a"}, "--gray applies to JPEG (--to jpg) only, not to --to png"},
      {{"--to", "jpg", "--filter", "up", "-o", "o", "a"}, "--filter applies to PNG (--to png) only, not to --to jpg"},
      {{"--to", "bmp", "--interlace", "-o", "o", "a"}, "--interlace applies to PNG (--to png) only, not to --to bmp"},
      {{"--to", "jpg", "--level", "3", "-o", "o", "a"}, "--level applies to PNG (--to png) only"},
      {{"--dither", "fs", "--to", "png", "-o", "o", "a"}, "--dither applies to GIF (--to gif) only, not to --to png"},
      {{"--to", "bmp", "--reduce", "gray", "-o", "o", "a"}, "--reduce applies to GIF (--to gif) only, not to --to bmp"},
      // GIF options that do not go with the reduction.
      {{"--to", "gif", "--colors", "16", "-o", "o", "a"},
       "--colors applies to --reduce optimized only, not to --reduce web216"},
      {{"--to", "gif", "--reduce", "gray", "--palette", "p.bmp", "-o", "o", "a"},
       "--palette applies to --reduce palette only, not to --reduce gray"},
      {{"--to", "gif", "--reduce", "palette", "-o", "o", "a"}, "--reduce palette needs --palette FILE"},
      {{"--to", "gif", "--reduce", "none", "--dither", "sierra", "-o", "o", "a"},
       "--dither applies to a reduction, not to --reduce none"},
  };
  for (const Case& c : cases) {
    try {
      ParseOptions(c.args);
      // This line is reached when nothing was thrown, so an accepted mistake fails the test and
      // names the message that should have come.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::runtime_error& e) {
      // The actual message is printed on a mismatch. An exception that is not a runtime_error is
      // not caught here and fails the test through the framework.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(CodecChoices, EverySettingOfTheCodecsHasAListedName) {
  // The loops cover the full number ranges, 0 to 9 for reductions and 0 to 6 for dithers.
  // SettingName is expected to give a non-empty name for each, so a number without a table entry
  // shows up here.
  for (int method = 0; method <= 9; ++method)
    EXPECT_NE(SettingName(ReductionMethodNames(), method), "") << "reduction method " << method;
  for (int kind = 0; kind <= 6; ++kind) EXPECT_NE(SettingName(DitherEngineNames(), kind), "") << "dither kind " << kind;
  for (int type = 0; type < kFilterTypeCount; ++type) {
    // Each filter type is one bit in the set, so type 3 becomes the bits 1 << 3, or 8. The set is
    // turned into its name and parsed back, which fails if either direction lacks the type.
    const TFilterSet one = TFilterSet::FromBits(static_cast<uint8_t>(1u << type));
    EXPECT_EQ(ParseFilterList(FilterListName(one)), one) << type;
  }
  // Every name reads back as its setting, listed or not, in any case.
  for (auto names : {ReductionMethodNames(), DitherEngineNames(), FilterNames()})
    for (const NamedSetting& named : names) {
      // The check goes from name to value, because several names may stand for one value and a
      // lookup by value would give just one of them.
      std::string upper = named.name;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF, which a plain char can hold.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(FindSetting(names, upper), named.value) << named.name;
    }
}

TEST(CodecChoices, FilterListsNameTheirSets) {
  using enum TFilterType;
  struct Case {
    // Text is what the user types and name is what the set is called afterwards, and the two may
    // differ.
    const char* text;
    TFilterSet set;
    const char* name;
  };
  // Order and repeats are lost in the set, so "paeth,up,up" comes back as "up,paeth". A set that
  // holds all five filters is called adaptive, whether it was spelled out or given by that word,
  // and adding none to adaptive changes nothing.
  const Case cases[] = {
      {"sub", {Sub}, "sub"},
      {"up,paeth", {Up, Paeth}, "up,paeth"},
      {"paeth,up,up", {Up, Paeth}, "up,paeth"},
      {"none,sub,up,average,paeth", TFilterSet::All(), "adaptive"},
      {"adaptive,none", TFilterSet::All(), "adaptive"},
  };
  for (const Case& c : cases) {
    // Both directions are checked against the table on their own, so two mistakes that cancel out
    // in a round trip would still be seen.
    EXPECT_EQ(ParseFilterList(c.text), c.set) << c.text;
    EXPECT_EQ(FilterListName(c.set), c.name) << c.text;
  }
  // An empty item anywhere makes the whole list invalid, and so does a space as the separator. The
  // result is then nullopt and not an empty set, so a caller can tell a bad list from a valid one.
  for (const char* bad : {"", ",", "sub,,up", "sub up", "all"}) EXPECT_EQ(ParseFilterList(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace mirelo::cli
