#include "cli/batch.h"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "cli/input_file.h"
#include "core/conversion.h"
#include "core/picture_loading.h"
#include "core/picture_probe.h"
#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"

namespace mirelo::cli {

namespace fs = std::filesystem;

namespace {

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

  void Walk(const fs::path& folder, const std::string& subfolder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      std::error_code ignored;
      const std::string name = entry.path().filename().string();
      // Folders reached through a link are left out: they may lead back up
      // the tree, or out of it.
      if (entry.symlink_status(ignored).type() == fs::file_type::directory) {
        if (options_.recursive && !IsOutputFolder(entry.path()))
          Walk(entry.path(), subfolder.empty() ? name : subfolder + "/" + name);
      } else if (entry.is_regular_file(ignored) && MatchesAny(name, options_.include_patterns)) {
        found_.push_back({entry.path().string(), subfolder});
      }
    }
    if (error) expanded_.unreadable_folders.push_back(folder.string() + ": " + error.message());
  }

  std::vector<SourceFile> TakeFound() { return std::move(found_); }

 private:
  // The outputs of this run, or of an earlier one, are not inputs.
  bool IsOutputFolder(const fs::path& folder) const {
    std::error_code error;
    return fs::equivalent(folder, options_.output_folder, error);
  }

  const Options& options_;
  ExpandedInputs& expanded_;
  std::vector<SourceFile> found_;
};

}  // namespace

bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns)
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  return false;
}

ExpandedInputs ExpandInputs(const Options& options) {
  ExpandedInputs expanded;
  for (const std::string& input : options.inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      expanded.files.push_back({input, ""});
      continue;
    }
    FolderWalk walk(options, expanded);
    walk.Walk(input, "");
    std::vector<SourceFile> found = walk.TakeFound();
    if (found.empty()) expanded.folders_without_matches.push_back(input);
    std::sort(found.begin(), found.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    expanded.files.insert(expanded.files.end(), found.begin(), found.end());
  }
  return expanded;
}

std::string OutputFolderOf(const SourceFile& file, const Options& options) {
  return file.subfolder.empty() ? options.output_folder : JoinPath(options.output_folder, file.subfolder);
}

std::string OutputPathOf(const SourceFile& file, const Options& options) {
  return OutputPathFor(BareName(file.path), OutputFolderOf(file, options), ExtensionOf(options.format));
}

std::vector<std::string> OutputClashes(const std::vector<SourceFile>& files, const Options& options) {
  std::vector<std::string> clashes(files.size());
  std::unordered_map<std::string, size_t> first_with;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string target = OutputPathOf(files[i], options);
    const auto [first, added] = first_with.emplace(target, i);
    if (!added)
      clashes[i] =
          "has the same output name as " + files[first->second].path + " (" + target + "), which is converted instead";
  }
  return clashes;
}

std::string ConvertOne(const SourceFile& source_file, const std::string& target, const Options& options,
                       MemoryBudget& budget) {
  const std::string& input = source_file.path;
  const std::string name = BareName(input);
  std::error_code error;
  if (fs::exists(target, error) && fs::equivalent(target, input, error))
    throw Exception("would replace its own input file " + target);
  const std::string output_folder = OutputFolderOf(source_file, options);
  if (!source_file.subfolder.empty() && !fs::is_directory(output_folder, error)) {
    fs::create_directories(output_folder, error);
    // Another worker may have made it meanwhile.
    if (error && !fs::is_directory(output_folder))
      throw Exception("cannot make the folder " + output_folder + " (" + error.message() + ")");
  }

  InputFile file(input);
  const uint64_t need = ConversionMemory(ProbePicture(file.Bytes(), FileExtension(input)), file.Size(), budget.Limit());
  file.Release();
  const auto reservation = budget.Reserve(need);

  // What the window's source preview would hold: the picture the loader
  // reads, as a bitmap.
  TPicture source;
  LoadPictureToConvert(source, input, file.Stream());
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
  std::string written;
  ConversionPanes panes{source, scratch};
  if (options.format == OutputFormat::kBmp) {
    ConvertToBmp(panes, name, settings, written);
  } else {
    ConvertByKind(panes, name, settings, written);
  }
  return written;
}

FileResult ConvertFile(const SourceFile& input, const std::string& clash, const Options& options,
                       MemoryBudget& budget) {
  FileResult result;
  result.input = input.path;
  result.error = clash;
  if (!clash.empty()) return result;
  const std::string target = OutputPathOf(input, options);
  std::error_code error;
  // A link counts as the file it stands for, even a link to nothing.
  if (options.no_clobber && fs::exists(fs::symlink_status(target, error))) {
    result.output = target;
    result.skipped = true;
    return result;
  }
  if (options.dry_run) {
    result.output = target;
    return result;
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    result.output = ConvertOne(input, target, options, budget);
    result.bytes = fs::file_size(result.output, error);
    if (error) result.bytes = 0;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

unsigned WorkerCount(unsigned jobs, size_t files) {
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(jobs, files)));
}

std::vector<FileResult> ConvertAll(const std::vector<SourceFile>& files, const Options& options, unsigned jobs,
                                   MemoryBudget& budget,
                                   const std::function<void(const FileResult&, size_t done)>& on_done) {
  std::vector<FileResult> results(files.size());
  const std::vector<std::string> clashes = OutputClashes(files, options);
  std::atomic<size_t> next{0};
  std::mutex report;
  size_t done = 0;
  auto worker = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      FileResult& result = results[i];
      result = ConvertFile(files[i], clashes[i], options, budget);
      std::lock_guard<std::mutex> lock(report);
      ++done;
      if (on_done) on_done(result, done);
    }
  };
  const unsigned threads = WorkerCount(jobs, files.size());
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  return results;
}

}  // namespace mirelo::cli
