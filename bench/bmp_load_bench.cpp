// Loading a 4000 × 3000 24-bit bitmap file, against a plain read of the same
// file into fresh memory (the floor: the bitmap's rows are that memory).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/bitmap.h"
#include "platform/stream.h"

namespace {

const std::string& TestFile() {
  static const std::string path = [] {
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
    benchmark::DoNotOptimize(bitmap.ScanLine(0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(LoadBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
