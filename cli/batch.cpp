#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/conversion.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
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

std::vector<std::string> ExpandInputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> files;
  for (const std::string& input : inputs) {
    std::error_code error;
    if (!fs::is_directory(input, error)) {
      files.push_back(input);
      continue;
    }
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(input, error)) {
      if (entry.is_regular_file(error) && FileExtension(entry.path().string()) == "bmp")
        found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

std::string ConvertOne(const std::string& input, const Options& options) {
  const std::string name = BareName(input);
  const std::string target = OutputPathFor(name, options.output_folder, ExtensionOf(options.format));
  std::error_code error;
  if (fs::exists(target, error) && fs::equivalent(target, input, error))
    throw Exception("would replace its own input file " + target);

  // What the window's source preview would hold: the picture the loader
  // reads, as a bitmap.
  TPicture source;
  source.LoadFromFile(input);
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

std::vector<FileResult> ConvertAll(const std::vector<std::string>& files, const Options& options, unsigned jobs,
                                   const std::function<void(const FileResult&, size_t done)>& on_done) {
  std::vector<FileResult> results(files.size());
  std::atomic<size_t> next{0};
  std::mutex report;
  size_t done = 0;
  auto worker = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      FileResult& result = results[i];
      result.input = files[i];
      try {
        result.output = ConvertOne(files[i], options);
      } catch (const std::exception& e) {
        result.error = e.what();
      }
      std::lock_guard<std::mutex> lock(report);
      ++done;
      if (on_done) on_done(result, done);
    }
  };
  const unsigned threads = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(files.size())));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
  return results;
}

}  // namespace mirelo::cli
