#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "cli/input_file.h"
#include "core/conversion.h"
#include "core/picture_probe.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/jpeg_image.h"
#include "platform/picture.h"

namespace mirelo::cli {

namespace fs = std::filesystem;

namespace {

const char* ExtensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng: return ".png";
    case OutputFormat::kGif: return ".gif";
    case OutputFormat::kBmp: return ".bmp";
    default: return ".jpg";
  }
}

int32_t ConvKindOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::kPng: return kConvKindPng;
    case OutputFormat::kGif: return kConvKindGif;
    default: return kConvKindJpeg;
  }
}

}  // namespace

ExpandedInputs ExpandInputs(const std::vector<std::string>& inputs) {
  ExpandedInputs expanded;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      expanded.files.push_back(input);
      continue;
    }
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(input, error)) {
      if (entry.is_regular_file(error) && FileExtension(entry.path().string()) == "bmp")
        found.push_back(entry.path().string());
    }
    if (found.empty()) expanded.folders_without_bitmaps.push_back(input);
    std::sort(found.begin(), found.end());
    expanded.files.insert(expanded.files.end(), found.begin(), found.end());
  }
  return expanded;
}

std::vector<std::string> OutputClashes(const std::vector<std::string>& files, const Options& options) {
  std::vector<std::string> clashes(files.size());
  std::unordered_map<std::string, size_t> first_with;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string target = OutputPathFor(BareName(files[i]), options.output_folder, ExtensionOf(options.format));
    const auto [first, added] = first_with.emplace(target, i);
    if (!added)
      clashes[i] = "has the same output name as " + files[first->second] + " (" + target + "), which is converted instead";
  }
  return clashes;
}

std::string ConvertOne(const std::string& input, const Options& options, MemoryBudget& budget) {
  const std::string name = BareName(input);
  const std::string target = OutputPathFor(name, options.output_folder, ExtensionOf(options.format));
  std::error_code error;
  if (fs::exists(target, error) && fs::equivalent(target, input, error))
    throw Exception("would replace its own input file " + target);

  InputFile file(input);
  const uint64_t need = ConversionMemory(ProbePicture(file.Bytes(), FileExtension(input)), file.Size(), budget.Limit());
  file.Release();
  const auto reservation = budget.Reserve(need);

  // What the window's source preview would hold: the picture the loader
  // reads, as a bitmap.
  TPicture source;
  source.LoadFromOpenFile(input, file.Stream());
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
  settings.output_folder = options.output_folder;
  std::string written;
  ConversionPanes panes{source, scratch};
  if (options.format == OutputFormat::kBmp) {
    ConvertToBmp(panes, name, settings, written);
  } else {
    ConvertByKind(panes, name, settings, written);
  }
  return written;
}

unsigned WorkerCount(unsigned jobs, size_t files) {
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(jobs, files)));
}

std::vector<FileResult> ConvertAll(const std::vector<std::string>& files, const Options& options, unsigned jobs,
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
      result.input = files[i];
      result.error = clashes[i];
      if (result.error.empty()) {
        try {
          result.output = ConvertOne(files[i], options, budget);
        } catch (const std::exception& e) {
          result.error = e.what();
        }
      }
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
