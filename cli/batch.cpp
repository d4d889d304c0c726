/*
 * Turns the command's inputs into a list of files and converts them on several threads.
 * ExpandInputs resolves folders, PlanBatch settles output-name clashes and then picks this shard's
 * files, and ConvertAll lets its workers run ConvertFile on one file after another. ConvertFile
 * records what ConvertOne throws as the file's error text, so one bad picture does not stop the
 * others. The workers share one MemoryBudget, from which each conversion reserves memory before
 * its picture is loaded, and the results keep the batch's order whichever file finishes first.
 */
#include "cli/batch.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "cli/input_file.h"
#include "cli/standard_streams.h"
#include "core/conversion.h"
#include "core/picture_probe.h"
#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/stream.h"

namespace mirelo::cli {

namespace fs = std::filesystem;

namespace {

// A bitmap has no kind of its own and falls into the JPEG default, so ExtensionOf and ConvertOne
// test for kBmp themselves.
int32_t ConvKindOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng: return kConvKindPng;
    case OutputFormat::kGif: return kConvKindGif;
    default: return kConvKindJpeg;
  }
}

// The window's extension for its three kinds; the bitmap is ours alone.
const char* ExtensionOf(OutputFormat format) {
  return format == OutputFormat::kBmp ? ".bmp" : OutputExtension(ConvKindOf(format));
}

// Collects a FOLDER's matching files, and with --recursive those of its
// sub-folders.
class FolderWalk {
 public:
  FolderWalk(const Options& options, ExpandedInputs& expanded) : options_(options), expanded_(expanded) {}

  // `subfolder` is the path below the folder first walked, empty at the top. Walking "in" finds
  // in/a/b/x.png with subfolder "a/b" and key "a/b/x.png".
  void Walk(const fs::path& folder, const std::string& subfolder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A failed step ends the loop. The files found until then are kept, and the folder is reported
    // as unreadable below.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      std::error_code ignored;
      const std::string name = entry.path().filename().string();
      // Folders reached through a link are left out: they may lead back up
      // the tree, or out of it.
      if (entry.symlink_status(ignored).type() == fs::file_type::directory) {
        // This check covers sub-folders only: an output folder that is itself named as an input is
        // still walked.
        if (options_.recursive && !IsOutputFolder(entry.path()))
          Walk(entry.path(), subfolder.empty() ? name : subfolder + "/" + name);
      } else if (entry.is_regular_file(ignored) && MatchesAny(name, options_.include_patterns)) {
        // is_regular_file follows links, so a link to a file is taken although a link to a folder
        // is not.
        found_.push_back({entry.path().string(), subfolder, subfolder.empty() ? name : subfolder + "/" + name});
      }
    }
    if (error) expanded_.unreadable_folders.push_back(folder.string() + ": " + error.message());
  }

  std::vector<SourceFile> TakeFound() { return std::move(found_); }

 private:
  // The outputs of this run, or of an earlier one, are not inputs.
  bool IsOutputFolder(const fs::path& folder) const {
    std::error_code error;
    // Compares the folders themselves, not their spelling. While the output folder does not exist
    // yet, this is false and nothing is left out.
    return fs::equivalent(folder, options_.output_folder, error);
  }

  const Options& options_;
  ExpandedInputs& expanded_;
  std::vector<SourceFile> found_;
};

}  // namespace

// The name must fit a whole pattern, in either case: "*.jpg" takes "A.JPG". An empty pattern list
// matches nothing.
bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns)
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  return false;
}

ExpandedInputs ExpandInputs(const Options& options, const std::vector<std::string>& listed) {
  ExpandedInputs expanded;
  std::vector<std::string> inputs = options.inputs;
  const size_t named = inputs.size();
  inputs.insert(inputs.end(), listed.begin(), listed.end());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    // Only an input named on the command line can mean standard input; the same text in `listed`
    // is taken as a path.
    if (i < named && input == kStandardStream) {
      expanded.files.push_back({input, "", input, true});
      continue;
    }
    std::error_code error;
    // A path that does not exist is no folder either, so it stays in the list as a file.
    if (!fs::is_directory(input, error)) {
      expanded.files.push_back({input, "", input});
      continue;
    }
    FolderWalk walk(options, expanded);
    walk.Walk(input, "");
    std::vector<SourceFile> found = walk.TakeFound();
    if (found.empty()) expanded.folders_without_matches.push_back(input);
    // Directories are read in no fixed order. Sorting makes the list repeatable, and with it the
    // choice of which of two clashing files is converted.
    std::sort(found.begin(), found.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    expanded.files.insert(expanded.files.end(), found.begin(), found.end());
  }
  return expanded;
}

std::string OutputFolderOf(const SourceFile& file, const Options& options) {
  return file.subfolder.empty() ? options.output_folder : JoinPath(options.output_folder, file.subfolder);
}

std::string OutputPathOf(const SourceFile& file, const Options& options) {
  if (options.ToStandardOutput()) return kStandardStream;
  return OutputPathFor(BareName(file.path), OutputFolderOf(file, options), ExtensionOf(options.format));
}

// Gives one text per file, empty where there is no clash. On standard output all files share one
// target, so every file after the first clashes.
std::vector<std::string> OutputClashes(const std::vector<SourceFile>& files, const Options& options) {
  std::vector<std::string> clashes(files.size());
  std::unordered_map<std::string, size_t> first_with;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string target = OutputPathOf(files[i], options);
    // emplace leaves an existing entry alone, so a third file with the same target is also told of
    // the first one.
    const auto [first, added] = first_with.emplace(target, i);
    if (!added)
      clashes[i] =
          "has the same output name as " + files[first->second].path + " (" + target + "), which is converted instead";
  }
  return clashes;
}

Batch PlanBatch(const std::vector<SourceFile>& files, const Options& options) {
  // Clashes are found over the whole list, before the shard is cut out. Otherwise two files with
  // one target could fall into different shards and both be written.
  const std::vector<std::string> clashes = OutputClashes(files, options);
  Batch batch;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!InShard(files[i].key, options.shard)) continue;
    batch.files.push_back(files[i]);
    batch.clashes.push_back(clashes[i]);
  }
  return batch;
}

namespace {

// The picture on standard input, read whole: a pipe cannot be mapped or
// read twice. Its kind is told by its first bytes, as it has no name. A
// stream longer than the memory limit fails instead of filling the memory.
std::unique_ptr<MemoryBudget::Reservation> LoadStandardInput(TPicture& source, MemoryBudget& budget) {
  const std::string text = ReadToEnd(STDIN_FILENO, "standard input", budget.Limit());
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::string kind = PictureKindOf(bytes);
  if (kind.empty()) throw Exception("standard input holds no picture Mirelo reads (a bitmap, JPEG, PNG or GIF file)");
  auto reservation = budget.Reserve(ConversionMemory(ProbePicture(bytes, kind), bytes.size(), budget.Limit()));
  TSpanStream stream(bytes);
  // The kind found from the bytes is passed on as the extension of a made-up name.
  source.LoadFromOpenFile("standard input." + kind, stream);
  return reservation;
}

// The file, probed for the memory its conversion takes before it is read.
std::unique_ptr<MemoryBudget::Reservation> LoadFile(const std::string& input, TPicture& source, MemoryBudget& budget) {
  InputFile file(input);
  const uint64_t need = ConversionMemory(ProbePicture(file.Bytes(), FileExtension(input)), file.Size(), budget.Limit());
  file.Release();
  auto reservation = budget.Reserve(need);
  source.LoadFromOpenFile(input, file.Stream());
  return reservation;
}

}  // namespace

WrittenFile ConvertOne(const SourceFile& source_file, const std::string& target, const Options& options,
                       MemoryBudget& budget) {
  const std::string& input = source_file.path;
  const std::string name = source_file.standard_input ? std::string("standard input") : BareName(input);
  const bool to_standard_output = options.ToStandardOutput();
  std::error_code error;
  // Compares the files, not the paths, so a target that is a link to the input is caught too.
  if (!to_standard_output && fs::exists(target, error) && fs::equivalent(target, input, error))
    throw Exception("would replace its own input file " + target);
  const std::string output_folder = OutputFolderOf(source_file, options);
  if (!to_standard_output && !source_file.subfolder.empty() && !fs::is_directory(output_folder, error)) {
    fs::create_directories(output_folder, error);
    // Another worker may have made it meanwhile.
    if (error && !fs::is_directory(output_folder))
      throw Exception("cannot make the folder " + output_folder + " (" + error.message() + ")");
  }

  // What the window's source preview would hold: the picture the loader
  // reads, as a bitmap.
  TPicture source;
  // Held until the function returns, so the reservation covers the conversion and encoding as well
  // as the loading.
  const auto reservation =
      source_file.standard_input ? LoadStandardInput(source, budget) : LoadFile(input, source, budget);
  // Must come before the change to a bitmap below, which replaces the JPEG object that knows it
  // ended early.
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(source.Graphic()); jpeg != nullptr && jpeg->EndedEarly())
    throw Exception("the file ended early: the picture is incomplete");
  if (dynamic_cast<TBitmap*>(source.Graphic()) == nullptr) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(source.Graphic());
    source.SetGraphic(std::move(bitmap));
  }
  TPicture scratch;
  ConversionSettings settings;
  settings.conv_kind = ConvKindOf(options.format);
  settings.angle = options.angle;
  settings.grayscale = options.grayscale;
  settings.output_folder = output_folder;
  settings.encoder = options.encoder;
  // The output is gathered here first, so a conversion that fails writes no partial picture to
  // standard output.
  TMemoryStream piped;
  if (to_standard_output) settings.output_stream = &piped;
  WrittenFile written;
  ConversionPanes panes{source, scratch};
  if (options.format == OutputFormat::kBmp) {
    ConvertToBmp(panes, name, settings, written.path);
  } else {
    ConvertByKind(panes, name, settings, written.path);
  }
  if (to_standard_output) {
    WriteAll(STDOUT_FILENO, piped.Bytes(), "the picture to standard output");
    written.path = kStandardStream;
    written.bytes = piped.Bytes().size();
  } else {
    written.bytes = fs::file_size(written.path, error);
    // The picture is already written, so an unreadable size counts as 0 and does not fail the
    // conversion.
    if (error) written.bytes = 0;
  }
  return written;
}

// Clashes and existing targets are checked before dry_run, so a dry run reports them as well. All
// three leave before the clock starts, with nothing converted.
FileResult ConvertFile(const SourceFile& input, const std::string& clash, const Options& options,
                       MemoryBudget& budget) {
  FileResult result;
  result.input = input.path;
  result.output = OutputPathOf(input, options);
  result.error = clash;
  if (!clash.empty()) return result;
  const std::string& target = result.output;
  std::error_code error;
  // A link counts as the file it stands for, even a link to nothing.
  if (options.no_clobber && fs::exists(fs::symlink_status(target, error))) {
    result.skipped = true;
    return result;
  }
  if (options.dry_run) return result;
  const auto start = std::chrono::steady_clock::now();
  try {
    const WrittenFile written = ConvertOne(input, target, options, budget);
    result.output = written.path;
    result.bytes = written.bytes;
  } catch (const std::exception& e) {
    // The output stays the planned path here, as only a successful conversion replaces it.
    result.error = e.what();
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

// With 8 jobs and 3 files this is 3; with no jobs or no files it is still 1, the calling thread.
unsigned WorkerCount(unsigned jobs, size_t files) {
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(jobs, files)));
}

std::vector<FileResult> ConvertAll(const Batch& batch, const Options& options, unsigned jobs, MemoryBudget& budget,
                                   const std::function<void(const FileResult&, size_t done)>& on_done) {
  const std::vector<SourceFile>& files = batch.files;
  const std::vector<std::string>& clashes = batch.clashes;
  // Sized in advance, so each worker can fill its own element without a lock and no element moves.
  std::vector<FileResult> results(files.size());
  std::atomic<size_t> next{0};
  std::mutex report;
  size_t done = 0;
  auto worker = [&] {
    // The atomic increment hands each index to one worker only, and a worker stops at its first
    // index past the end.
    for (size_t i = next++; i < files.size(); i = next++) {
      FileResult& result = results[i];
      result = ConvertFile(files[i], clashes[i], options, budget);
      // Taken after the conversion, so only reporting waits its turn: on_done runs in one thread
      // at a time and sees `done` rise by one.
      std::lock_guard<std::mutex> lock(report);
      ++done;
      if (on_done) on_done(result, done);
    }
  };
  const unsigned threads = WorkerCount(jobs, files.size());
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: 4 threads means 3 new ones.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // The workers use this function's locals by reference, so all must end before it returns.
  for (std::thread& thread : pool) thread.join();
  return results;
}

}  // namespace mirelo::cli
