// mirelo-convert in pipelines and on many machines: lists of inputs, JSON
// reports, one picture through pipes, shards and the exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/input_list.h"
#include "cli/manual.h"
#include "cli/shard.h"
#include "platform/stream.h"
#include "tests/cli/convert_runner.h"
#include "tests/support/ink_jpeg.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::CommandRun;
using testing::FilesIn;
using testing::RunConvert;
using testing::TempFolder;
using testing::WriteBitmap;

// Root folder of the sample pictures, fixed by a macro when the tests are built. The paths added
// to it below begin with a slash.
const std::string kCorpora = MIRELO_CORPORA;

// Reads in binary so that pictures and line ends come back byte for byte. A file that cannot be
// opened gives an empty string and no error, which some checks below rely on to see that an output
// was not written.
std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The unnamed stream is destroyed at the end of the statement,
// which closes the file, so a converter started on the next line sees the whole text.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Standard output and standard error apart.
struct SplitRun {
  // A value no finished process can return, so a run that was not filled in does not pass for
  // success.
  int status = -1;
  std::string out;
  std::string err;
};

// Gives RunConvert a file for standard error, so that the output it returns is standard output
// alone, then reads that file back. The prefix is shell text for the front of the command, such as
// "cd folder && " or "printf '' | ". The file has the same name at each call, so a test must not
// keep anything of its own as stderr.txt in the scratch folder.
SplitRun RunSplit(const TempFolder& scratch, const std::string& arguments, const std::string& prefix = "") {
  const std::string err = scratch / "stderr.txt";
  SplitRun run;
  const CommandRun both = RunConvert(arguments, prefix, err);
  run.status = both.status;
  run.out = both.output;
  run.err = ReadText(err);
  return run;
}

// The JSON lines of a report; every line must parse (nlohmann's parser
// refuses text that is not UTF-8).
std::vector<Json> JsonLines(const std::string& out) {
  std::vector<Json> lines;
  std::istringstream stream(out);
  // Splitting at raw newlines is part of the check: a newline from a file name that was written
  // unescaped would cut its JSON object in two, and neither piece would parse.
  for (std::string line; std::getline(stream, line);) {
    try {
      lines.push_back(Json::parse(line));
    } catch (const Json::exception& e) {
      // Records the failure and reads on. The broken line is left out of the result, so a later
      // check of the line count fails as well.
      ADD_FAILURE() << "not JSON: " << line << " (" << e.what() << ")";
    }
  }
  return lines;
}

// A path as the report carries it: the exact bytes when the text had to
// lose some.
std::string PathOf(const Json& line, const std::string& key) {
  // The optional companion key, for example input_bytes beside input, holds the path as an array
  // of numbers: the name "\xe9t\xe9" is carried as 233, 116, 233. It is looked at first because
  // the plain text beside it is then not the exact name.
  if (line.contains(key + "_bytes")) {
    const std::vector<uint8_t> bytes = line[key + "_bytes"].get<std::vector<uint8_t>>();
    return std::string(bytes.begin(), bytes.end());
  }
  // A null path comes back as an empty string. The key itself must be there, since operator[] on a
  // const Json may not be used with a missing key.
  return line[key].is_null() ? "" : line[key].get<std::string>();
}

// Borrows the check from the JSON library: building a Json from a string takes any bytes, and it
// is dump() that throws type_error when they are not valid UTF-8.
bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// Keeps spaces and most special characters from the shell. It holds for paths without an
// apostrophe, since one would end the quotes early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Names that shells, line-based lists and JSON all find hard.
const std::vector<std::string> kHardNames = {
    "plain.bmp",           "with space.bmp",  "quote\"s.bmp",         "apostrophe's.bmp",
    "back\\slash.bmp",     "-dash first.bmp", "tab\there.bmp",        "new\nline.bmp",
    "control\x01\x1f.bmp", "日本語.bmp",      "latin1 \xe9t\xe9.bmp", "bad utf8 \xff\xfe.bmp",
    "cut \xe6\x97.bmp",
};

// Replaces everything from the last dot: "with space.bmp" and ".png" give "with space.png". A name
// without a dot keeps its full text and gets the extension added, because substr then takes the
// whole string.
std::string OutputName(const std::string& name, const std::string& extension) {
  return name.substr(0, name.rfind('.')) + extension;
}

TEST(FilesFrom, SplitsOnNewlinesOrNulsAndSkipsEmptyEntries) {
  struct Case {
    std::string text;
    bool nul;
    std::vector<std::string> paths;
  };
  // The texts with NULs give their length, 19 and 4, because a string built from a plain literal
  // would stop at the first NUL. The cases also pin that a last entry needs no terminator, that
  // spaces stay part of a name, and that a carriage return before the newline is kept.
  const Case cases[] = {
      {"a.bmp\nb c.bmp\n", false, {"a.bmp", "b c.bmp"}},
      {"a.bmp\n\n\nlast", false, {"a.bmp", "last"}},
      {" lead and trail \r\n", false, {" lead and trail \r"}},
      {std::string("new\nline.bmp\0x.bmp\0", 19), true, {"new\nline.bmp", "x.bmp"}},
      {std::string("\0\0a\0", 4), true, {"a"}},
      {"", false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::SplitInputList(c.text, c.nul), c.paths) << c.text;
}

// Every hard name goes through a list: NUL-separated from a file or from
// standard input, and one a line for the names without a newline.
TEST(FilesFrom, ConvertsEveryListedNameWhatEverItHolds) {
  struct Case {
    const char* what;
    bool nul;
    bool from_standard_input;
  };
  for (const Case& c : {Case{"-0 from a file", true, false}, Case{"-0 from standard input", true, true},
                        Case{"lines from a file", false, false}}) {
    SCOPED_TRACE(c.what);
    TempFolder in, out, scratch;
    std::string list;
    std::set<std::string> expected;
    for (const std::string& name : kHardNames) {
      // In a line list this name would be read as two entries, "new" and "line.bmp", so that case
      // runs with the other twelve names.
      if (!c.nul && name.find('\n') != std::string::npos) continue;
      WriteBitmap(in / name, 3, 2);
      // The NUL is added as a string of one character, since a "\0" literal would add nothing.
      // Each entry is a full path, so the name that begins with a dash does not begin its entry.
      list += in / name + (c.nul ? std::string(1, '\0') : "\n");
      expected.insert(OutputName(name, ".png"));
    }
    WriteText(scratch / "list", list);
    // For standard input the list is named "-" and the shell redirects the file into the command.
    // Otherwise the path itself follows --files-from.
    const std::string source = c.from_standard_input ? "- < " + scratch / "list" : scratch / "list";
    const SplitRun run = RunSplit(
        scratch, "--to png " + std::string(c.nul ? "-0 " : "") + "--files-from " + source + " -o " + out.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> written = FilesIn(out.Path());
    // Compared as sets, so the order in which the folder is read does not matter.
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);
  }
}

// A listed FOLDER stands for its files as on the command line; "-" in a
// list is a file or folder of that name, not standard input.
TEST(FilesFrom, ListsFoldersAndFilesBesideTheCommandLine) {
  TempFolder in, out, scratch;
  fs::create_directories(in / "folder/sub");
  fs::create_directories(in / "-");
  WriteBitmap(in / "folder/a.bmp", 2, 2);
  WriteBitmap(in / "folder/sub/b.bmp", 2, 2);
  WriteBitmap(in / "-/dash.bmp", 2, 2);
  WriteBitmap(in / "named.bmp", 2, 2);
  // The entries are relative, so they resolve against the working folder of the converter, which
  // the "cd" prefix of the run sets to the input folder.
  WriteText(scratch / "list", "folder\n-\n");
  const SplitRun run =
      RunSplit(scratch, "--to png -r --files-from " + scratch / "list" + " -o " + out.Path() + " named.bmp",
               "cd " + in.Path() + " && ");
  EXPECT_EQ(run.status, 0) << run.err;
  // Outputs are laid out relative to each listed folder: folder/sub/b.bmp becomes sub/b.png,
  // without "folder". dash.png shows that the entry "-" was opened as a folder.
  EXPECT_EQ(testing::TreeOf(out.Path()),
            (std::vector<std::string>{"a.png", "dash.png", "named.png", "sub/", "sub/b.png"}));
}

TEST(FilesFrom, AnEmptyListConvertsNothingAndSucceeds) {
  TempFolder out, scratch;
  // The prefix pipes zero bytes into the converter, so the list is read to its end without giving
  // one entry.
  const SplitRun run = RunSplit(scratch, "--to png --files-from - -0 -o " + out.Path(), "printf '' | ");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn(out.Path()), std::vector<std::string>{});
}

// Every path in the report must come back exactly, the JSON must stay valid
// whatever the names hold, and a failure carries its error; human messages
// stay on standard error.
TEST(JsonReport, CarriesEveryNameExactlyInValidJson) {
  TempFolder in, out, scratch;
  std::string list;
  for (const std::string& name : kHardNames) {
    WriteBitmap(in / name, 4, 3);
    list += in / name + std::string(1, '\0');
  }
  // The first two bytes are those of a bitmap but the rest is not, so the file fails while it is
  // converted. The byte \xff in its name puts a name that is not UTF-8 on the path of a failure
  // too.
  WriteText(in / "damaged \xff.bmp", "BM not really");
  list += in / "damaged \xff.bmp" + std::string(1, '\0');
  WriteText(scratch / "list", list);

  const SplitRun run =
      RunSplit(scratch, "--to gif -j 2 --files-from " + scratch / "list" + " -0 --report json -o " + out.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("damaged"), std::string::npos) << "the failure is told on standard error";
  const std::vector<Json> lines = JsonLines(run.out);
  // Thirteen hard names, the damaged file and the summary make 15 lines. This must stop the test
  // on a mismatch, because lines.back() below needs a line to be there.
  ASSERT_EQ(lines.size(), kHardNames.size() + 2) << run.out;
  std::map<std::string, Json> by_input;
  // Passes over the last line, the summary. Writing i + 1 on the left avoids size() - 1, which
  // would wrap round to a huge number for an empty list.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["type"], "file");
    // Keyed by the exact input path, so the checks below do not depend on the order in which two
    // jobs finish their files.
    by_input[PathOf(lines[i], "input")] = lines[i];
  }
  for (const std::string& name : kHardNames) {
    SCOPED_TRACE(name);
    // Must be an ASSERT: operator[] on the next line would quietly add a null entry for a name the
    // report left out.
    ASSERT_EQ(by_input.count(in / name), 1u);
    const Json& line = by_input[in / name];
    EXPECT_EQ(line["status"], "written");
    EXPECT_EQ(PathOf(line, "output"), out / OutputName(name, ".gif"));
    EXPECT_EQ(line["bytes"].get<uint64_t>(), fs::file_size(out / OutputName(name, ".gif")));
    EXPECT_GE(line["milliseconds"].get<double>(), 0.0);
    EXPECT_TRUE(line["error"].is_null());
    // Only a name that is not UTF-8 carries its bytes.
    EXPECT_EQ(line.contains("input_bytes"), !IsUtf8(name));
  }
  const Json& failed = by_input[in / "damaged \xff.bmp"];
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(failed["bytes"], 0);
  EXPECT_NE(failed["error"].get<std::string>().find("ビットマップイメージが不正です"), std::string::npos) << failed;
  EXPECT_FALSE(fs::exists(out / "damaged \xff.gif"));

  const Json& summary = lines.back();
  EXPECT_EQ(summary["type"], "summary");
  // The damaged file counts among the files, so the total is 14: 13 written, 1 failed and none
  // skipped.
  EXPECT_EQ(summary["files"], kHardNames.size() + 1);
  EXPECT_EQ(summary["written"], kHardNames.size());
  EXPECT_EQ(summary["failed"], 1);
  EXPECT_EQ(summary["skipped"], 0);
  // A run without --shard reports itself as the first shard of one.
  EXPECT_EQ(summary["shard"], "1/1");
  EXPECT_EQ(summary["exit_status"], 1);
}

// The report with the options that change what happens to a file; in each
// case standard output holds nothing but the JSON lines.
TEST(JsonReport, TellsPlannedSkippedAndProblemsWithTheOtherOptions) {
  struct Case {
    const char* options;
    bool outputs_there;
    std::string status;
    int exit_status;
  };
  // The first three cases leave the output folder as it was, the last two write to it. Both -v and
  // -q are here because neither may add text to standard output next to the report.
  const Case cases[] = {
      {"--dry-run", false, "planned", 0},
      {"--dry-run -v", false, "planned", 0},
      {"--no-clobber", true, "skipped", 0},
      {"-v -j 1", false, "written", 0},
      {"-q --memory-limit 64M", false, "written", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempFolder in, out, scratch;
    WriteBitmap(in / "a.bmp", 5, 5);
    WriteBitmap(in / "b.bmp", 6, 5);
    if (c.outputs_there) {
      WriteText(out / "a.jpg", "old");
      WriteText(out / "b.jpg", "old");
    }
    const SplitRun run =
        RunSplit(scratch, std::string("--to jpg --report json ") + c.options + " -o " + out.Path() + " " + in.Path());
    EXPECT_EQ(run.status, c.exit_status) << run.err;
    const std::vector<Json> lines = JsonLines(run.out);
    // Two file lines and the summary. The lines are then checked by position, a.bmp before b.bmp,
    // so the report has to follow the order of the inputs.
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(lines[i]["status"], c.status);
      EXPECT_EQ(lines[i]["output"], out / (i == 0 ? "a.jpg" : "b.jpg"));
    }
    // The status word is also the name of its counter in the summary: for "skipped" this reads
    // lines[2]["skipped"] and expects 2.
    EXPECT_EQ(lines[2][c.status], 2);
    if (c.status != "written") {
      // With outputs in place the old text must still be there. After a dry run ReadText finds no
      // file and gives an empty string.
      EXPECT_EQ(ReadText(out / "a.jpg"), c.outputs_there ? "old" : "");
    }
  }
  // A FOLDER without matches is a problem of the run, in the summary.
  TempFolder empty, out, scratch;
  const SplitRun run = RunSplit(scratch, "--to jpg --report json -o " + out.Path() + " " + empty.Path());
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> lines = JsonLines(run.out);
  // The summary stands alone, as no file was found that could have a line of its own.
  ASSERT_EQ(lines.size(), 1u) << run.out;
  EXPECT_EQ(lines[0]["problems"], Json::array({empty.Path() + ": the folder holds no bitmaps (.bmp files)"}));
  EXPECT_EQ(lines[0]["exit_status"], 1);
}

// One picture through pipes gives the same bytes as the file a named input
// gives; its kind is told by its first bytes, not by a name.
TEST(StandardStreams, APictureThroughPipesIsTheSameAsFromAFile) {
  TempFolder scratch;
  // Built here and written to the scratch folder, so that a JPEG with ink colours goes through the
  // pipes along with the pictures from the corpora.
  const std::vector<uint8_t> print = testing::EncodeInkJpeg(testing::SampleInks(), testing::InkFile::kAdobeYcck);
  WriteText(scratch / "print.jpg", std::string(print.begin(), print.end()));
  const std::string sources[] = {kCorpora + "/bmpsuite/g/pal4rle.bmp",
                                 kCorpora + "/bmpsuite/g/rgb24.bmp",
                                 kCorpora + "/jpeg/testorig.jpg",
                                 kCorpora + "/pngsuite/basn2c08.png",
                                 kCorpora + "/gif/image-gif/samples/sample_1.gif",
                                 scratch / "print.jpg"};
  for (const std::string& source : sources) {
    for (const char* to : {"png", "jpg"}) {
      SCOPED_TRACE(source + " to " + to);
      // A new folder for each pair, so the reference file below comes from this run and not from
      // an earlier one.
      TempFolder out;
      ASSERT_EQ(RunConvert(std::string("--to ") + to + " --rotate 90 -o " + out.Path() + " " + source).status, 0);
      // The same options as the run before, with two dashes: the one after -o is standard output,
      // the other standard input. Any difference in the bytes then comes from the pipes.
      const SplitRun run = RunSplit(scratch, std::string("--to ") + to + " --rotate 90 -o - - < " + source);
      EXPECT_EQ(run.status, 0) << run.err;
      // The reference file has the source's name with the new extension, so rgb24.bmp converted to
      // jpg is compared with rgb24.jpg in the output folder.
      EXPECT_EQ(run.out, ReadText(out / OutputName(fs::path(source).filename().string(), std::string(".") + to)));
    }
  }
  // A named input goes to standard output too.
  const SplitRun named = RunSplit(scratch, "--to bmp -o - " + kCorpora + "/bmpsuite/g/rgb24.bmp");
  EXPECT_EQ(named.status, 0);
  // A bitmap file starts with the letters BM, so this shows that the picture itself arrived and
  // not a message.
  EXPECT_EQ(named.out.substr(0, 2), "BM");
}

TEST(StandardStreams, RefusalsAndFailures) {
  TempFolder in, scratch;
  WriteBitmap(in / "a.bmp", 2, 2);
  WriteBitmap(in / "b.bmp", 2, 2);
  WriteText(scratch / "text", "hello, not a picture");
  // Enough to be taken for a bitmap by its first two bytes, then 30 zero bytes that cannot be
  // converted. It fails later than the text file, whose kind is not recognised at all.
  WriteText(scratch / "damaged.bmp", "BM" + std::string(30, '\0'));
  WriteText(scratch / "list", in / "a.bmp" + "\n" + in / "b.bmp" + "\n");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  };
  // Status 2 marks arguments that are refused, status 1 a picture that was read and failed. The
  // space inside "a.bmp " parts two arguments on the command line. In the last case the message
  // names standard input as "-".
  const Case cases[] = {
      {"-o - " + in / "a.bmp " + in / "b.bmp", 2,
       "-o - writes one picture to standard output, but 2 inputs were given"},
      {"-o - " + in.Path(), 2, "-o - writes one picture to standard output, but the inputs hold 2 files"},
      {"-o - --files-from " + scratch / "list", 2, "but the inputs hold 2 files"},
      {"-o " + in.Path() + " - < " + scratch / "text", 2,
       "has no name for an output file: write it to standard output"},
      {"-o - --report json - < " + scratch / "text", 2, "--report json and -o - would both write to standard output"},
      {"-o - --no-clobber " + in / "a.bmp", 2, "--no-clobber applies to an output folder, not to -o -"},
      {"-o - --files-from - - < " + scratch / "text", 2, "cannot carry both the --files-from list and a picture"},
      {"-o - - - < " + scratch / "text", 2, "standard input (-) can be read only once"},
      {"-o - - < " + scratch / "text", 1, "standard input holds no picture Mirelo reads"},
      {"-o - - < /dev/null", 1, "standard input holds no picture Mirelo reads"},
      {"-o - --memory-limit 1K - < " + kCorpora + "/jpeg/testorig.jpg", 1, "standard input holds more than 1.0 KiB"},
      {"-o - - < " + scratch / "damaged.bmp", 1, "-: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const SplitRun run = RunSplit(scratch, "--to png " + c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Whoever reads the pipe must not receive the start of a picture from a run that then fails.
    EXPECT_EQ(run.out, "") << "a failed conversion writes nothing to standard output";
  }
}

TEST(Shard, HashAndSpelling) {
  // FNV-1a 64's published test values.
  EXPECT_EQ(cli::Fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(cli::Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(cli::Fnv1a64("foobar"), 0x85944171f73967e8ull);
  struct Case {
    const char* text;
    bool valid;
    uint32_t index, count;
  };
  // K counts from 1 up to and including N, and N goes up to 1000000. The whole text has to match,
  // so a sign, a leading space, a missing number or a third part refuses it. For refused texts
  // index and count are not compared.
  const Case cases[] = {
      {"1/1", true, 1, 1},   {"3/3", true, 3, 3},   {"2/16", true, 2, 16}, {"1/1000000", true, 1, 1000000},
      {"0/3", false, 0, 0},  {"4/3", false, 0, 0},  {"1/0", false, 0, 0},  {"1/1000001", false, 0, 0},
      {"a/3", false, 0, 0},  {"1/", false, 0, 0},   {"/3", false, 0, 0},   {"1/3/4", false, 0, 0},
      {"+1/3", false, 0, 0}, {" 1/3", false, 0, 0}, {"1-3", false, 0, 0},  {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<cli::Shard> shard = cli::ParseShard(c.text);
    ASSERT_EQ(shard.has_value(), c.valid) << c.text;
    if (shard) {
      EXPECT_EQ(std::make_pair(shard->index, shard->count), std::make_pair(c.index, c.count)) << c.text;
    }
  }
  // The unnamed folder lives until the end of the full statement, so it is still there when
  // RunSplit reads the standard error file in it.
  const SplitRun run = RunSplit(TempFolder(), "--to png --shard 0/2 -o . x.bmp");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--shard expects K/N"), std::string::npos) << run.err;
}

// The inputs each shard takes, relative to the folder, from a dry run's
// report.
std::set<std::string> ShardInputs(const TempFolder& scratch, const std::string& folder, const std::string& out, int k,
                                  int n) {
  // With --dry-run no output is written, so one output folder can serve for every shard and every
  // count without one run changing the next. The folder is quoted because one caller passes a path
  // with a space.
  const SplitRun run = RunSplit(scratch, "--to png -r --dry-run --report json --shard " + std::to_string(k) + "/" +
                                             std::to_string(n) + " -o " + out + " " + Quoted(folder));
  EXPECT_EQ(run.status, 0) << run.err;
  std::set<std::string> inputs;
  // Passes over the summary and makes each path relative to the folder:
  // here/pictures/2019/03/p1.bmp becomes 2019/03/p1.bmp. The sets from two places can then be
  // compared directly.
  for (const Json& line : JsonLines(run.out))
    if (line["type"] == "file") inputs.insert(fs::path(PathOf(line, "input")).lexically_relative(folder).string());
  return inputs;
}

// Each shard is the same set of files wherever the folder lies, and the
// shards together hold every file once.
TEST(Shard, EveryInputFallsIntoOneShardWhereverTheFolderLies) {
  TempFolder scratch, out;
  const std::string here = scratch / "here/pictures", there = scratch / "else where/copy";
  fs::create_directories(here + "/2019/03");
  // Even numbers go to the top folder and odd ones to 2019/03, 30 files each, so the split is
  // tried on both plain names and names in subfolders.
  for (int i = 0; i < 60; ++i) WriteBitmap(here + (i % 2 ? "/2019/03/" : "/") + "p" + std::to_string(i) + ".bmp", 1, 1);
  fs::create_directories(there);
  fs::copy(here, there, fs::copy_options::recursive);
  for (const int n : {1, 3, 7}) {
    SCOPED_TRACE(n);
    std::set<std::string> all;
    // The sum counts a file once for each shard that takes it, the set counts it once. Both are
    // needed: with one file missing and another taken twice the sum is still 60, but the set holds
    // 59.
    size_t total = 0;
    for (int k = 1; k <= n; ++k) {
      const std::set<std::string> inputs = ShardInputs(scratch, here, out.Path(), k, n);
      EXPECT_EQ(ShardInputs(scratch, there, out.Path(), k, n), inputs) << k;
      total += inputs.size();
      all.insert(inputs.begin(), inputs.end());
    }
    EXPECT_EQ(total, 60u) << "no file in two shards";
    EXPECT_EQ(all.size(), 60u) << "every file in a shard";
  }
}

// Two inputs with one output name: over all shards exactly one is written
// and the other fails, whichever shards they fall in.
TEST(Shard, OutputClashesAreFoundBeforeTheSplit) {
  TempFolder in, out, scratch;
  fs::create_directories(in / "a");
  fs::create_directories(in / "b");
  WriteBitmap(in / "a/same.bmp", 3, 2);
  WriteBitmap(in / "b/same.bmp", 5, 4);
  std::map<std::string, int> statuses;
  // Each run is given both inputs and must find the clash before it drops those of other shards.
  // If it looked at its own share alone, two inputs in different shards would both be written, one
  // over the other.
  for (int k = 1; k <= 4; ++k) {
    const SplitRun run = RunSplit(scratch, "--to bmp --report json --shard " + std::to_string(k) + "/4 -o " +
                                               out.Path() + " " + in / "a/same.bmp " + in / "b/same.bmp");
    for (const Json& line : JsonLines(run.out))
      if (line["type"] == "file")
        ++statuses[line["input"].get<std::string>() + " " + line["status"].get<std::string>()];
  }
  // The first input named is written and the second fails. Each key is the input path, a space and
  // the status, and a count of 1 means that a single shard of the four reported it.
  EXPECT_EQ(statuses, (std::map<std::string, int>{{in / "a/same.bmp written", 1}, {in / "b/same.bmp failed", 1}}));
}

// What a shell reports for a run of the converter: its exit status, or
// 128 + the number of the signal that ended it.
int ShellStatus(int wait_status) {
  // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143. waitpid is called below without
  // options and so returns for a process that has ended, which makes WEXITSTATUS valid whenever no
  // signal ended it.
  return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

// The statuses the manual gives, one case each; a signal ends a run that
// waits for its picture on standard input.
TEST(ExitStatus, IsWhatTheManualSays) {
  TempFolder in, out, scratch;
  WriteBitmap(in / "a.bmp", 2, 2);
  WriteText(scratch / "damaged.bmp", "BM");
  fs::create_directories(scratch / "empty");
  const std::string to = "--to png -o " + out.Path() + " ";
  struct Case {
    const char* what;
    std::string arguments;
    int status;
  };
  // The order matters, as the cases share one output folder: the first writes a.png, and the
  // second finds it there and skips it.
  const Case cases[] = {
      {"all written", to + in.Path(), 0},
      {"all skipped", to + "--no-clobber " + in.Path(), 0},
      {"a dry run", to + "--dry-run " + in.Path(), 0},
      {"one failed", to + in.Path() + " " + scratch / "damaged.bmp", 1},
      {"a folder without matches", to + in.Path() + " " + scratch / "empty", 1},
      {"an unknown option", to + "--frobnicate " + in.Path(), 2},
      {"a missing output folder", "--to png -o " + scratch / "missing " + in.Path(), 2},
      {"a list that cannot be read", to + "--files-from " + scratch / "missing", 2},
      {"a bad shard", to + "--shard 3/2 " + in.Path(), 2},
      {"several inputs to standard output", "--to png -o - " + in / "a.bmp " + scratch / "damaged.bmp", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(RunConvert(c.arguments).status, c.status) << c.what;

  for (const int signal_number : {SIGINT, SIGTERM}) {
    // The test keeps the write end open until the converter has ended. If it closed it sooner, the
    // converter would read the end of its input and stop with status 1 before the signal could
    // count.
    int feed[2];
    ASSERT_EQ(::pipe(feed), 0);
    // The child resets both signals because an ignored signal stays ignored across exec. If exec
    // fails, _exit(127) ends the child without the test program's own exit handlers, and 127 then
    // fails the check on the status.
    const pid_t child = ::fork();
    if (child == 0) {
      // As an interactive shell starts it, whatever this process ignores.
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      ::dup2(feed[0], STDIN_FILENO);
      ::close(feed[1]);
      // Both outputs are thrown away, so neither picture bytes nor messages mix with the test's
      // own output.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execl(MIRELO_CONVERT, MIRELO_CONVERT, "--to", "png", "-o", "-", "-", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(feed[0]);
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(feed[1]);
    EXPECT_EQ(ShellStatus(status), 128 + signal_number) << strsignal(signal_number);
  }

  const std::string manual = cli::ManPage("0");
  // Searches from this heading to the end of the manual, so the phrases cannot be found in an
  // earlier section. If the heading is gone, find gives npos and substr throws, which fails the
  // test.
  const std::string statuses = manual.substr(manual.find(".SH \"EXIT STATUS\""));
  for (const char* said :
       {"0 when every file was written", "1 when any failed", "2 for bad arguments", "128 + the signal's number"})
    EXPECT_NE(statuses.find(said), std::string::npos) << said;
}

}  // namespace
}  // namespace mirelo
