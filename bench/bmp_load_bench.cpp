// Loading a 4000 × 3000 24-bit bitmap file, against a plain read of the same
// file into fresh memory (what loading cost before bitmap files were
// mapped), and loading it into a window's picture pane: the picture read
// and drawn once, scaled into a pane-sized frame as the pane paints it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "bmp/bmp_registration.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture.h"
#include "platform/stream.h"

namespace {

const std::string& TestFile() {
  static const std::string path = [] {
    mirelo::RegisterBmpFormat();
    const std::string file = (std::filesystem::temp_directory_path() / "mirelo-bench-4000x3000.bmp").string();
    if (!std::filesystem::exists(file)) {
      mirelo::TBitmap bitmap(4000, 3000, mirelo::TPixelFormat::pf24bit);
      for (int y = 0; y < 3000; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < 12000; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 3);
      }
      bitmap.SaveToFile(file);
    }
    return file;
  }();
  return path;
}

void PlainRead(benchmark::State& state) {
  const std::string& file = TestFile();
  const auto size = static_cast<size_t>(std::filesystem::file_size(file));
  for (auto _ : state) {
    void* memory = std::malloc(size);
    const int fd = ::open(file.c_str(), O_RDONLY);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::read(fd, static_cast<char*>(memory) + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(memory);
    std::free(memory);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadBitmap(benchmark::State& state) {
  const std::string& file = TestFile();
  const auto size = static_cast<int64_t>(std::filesystem::file_size(file));
  for (auto _ : state) {
    mirelo::TBitmap bitmap;
    bitmap.LoadFromFile(file);
    // A read: a write would copy the rows of a mapped file.
    benchmark::DoNotOptimize(std::as_const(bitmap).ScanLine(0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(LoadBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadIntoPane(benchmark::State& state) {
  const std::string& file = TestFile();
  for (auto _ : state) {
    mirelo::TPicture picture;
    picture.LoadFromFile(file);
    mirelo::TBitmap frame(640, 480, mirelo::TPixelFormat::pf32bit);
    frame.Canvas().StretchDraw(mirelo::TRect{0, 0, 640, 480}, *picture.Graphic());
    benchmark::DoNotOptimize(std::as_const(frame).ScanLine(0));
  }
}
BENCHMARK(LoadIntoPane)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
