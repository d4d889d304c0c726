// Loading a 4000 × 3000 photograph from PNG against libpng decoding the same
// file in the same run, both from memory into a picture of their own made
// for each run. Our side also turns red, green, blue into the picture's
// blue, green, red; libpng delivers its rows as they are.
//
//   png_decode_bench [FILE.png]     timings (the synthetic photo by default)
//   png_decode_bench --peak-memory  peak resident memory of one decode each
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/test_image.h"
#include "platform/stream.h"
#include "png/pngimage.h"
#include "tests/support/reference_png.h"

namespace mirelo::bench {
namespace {

std::vector<uint8_t>& File() {
  static std::vector<uint8_t> file;
  return file;
}

// The photograph as our writer saves it with its defaults.
std::vector<uint8_t> PhotoPng() {
  const std::unique_ptr<TBitmap> photo = MakePhotoLikeBitmap(kPhotoWidth, kPhotoHeight);
  TPNGObject png;
  png.Assign(photo.get());
  TMemoryStream out;
  png.SaveToStream(out);
  return out.Data();
}

// Our loader: chunks, inflate, unfilter, conversion into the picture.
int64_t LoadWithMirelo(const std::vector<uint8_t>& file) {
  TSpanStream stream(file);
  TPNGObject png;
  png.LoadFromStream(stream);
  benchmark::DoNotOptimize(png.HeaderChunk().PictureBits());
  return png.Width();
}

// libpng's full decode into one block of rows; 0 on an error.
int64_t LoadWithLibpng(const std::vector<uint8_t>& file) {
  try {
    const testing::LibpngRows rows = testing::DecodeWithLibpng(file, testing::LibpngSamples::kAsStored);
    benchmark::DoNotOptimize(rows.pixels.get());
    return rows.width;
  } catch (const std::runtime_error&) {
    return 0;
  }
}

void BM_MireloLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadWithMirelo(File()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().size()));
}

void BM_LibpngDecode(benchmark::State& state) {
  for (auto _ : state)
    if (LoadWithLibpng(File()) == 0) state.SkipWithError("libpng could not decode the file");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().size()));
}

// Single runs, repeated and interleaved (see main): the machine is shared,
// and a slow moment should hit both alike.
BENCHMARK(BM_MireloLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();


// One decode in a fresh process: "mirelo", "libpng", or "none" to read the
// file alone.
int DecodeOnce(const std::string& which, const std::string& path) {
  const std::vector<uint8_t> file = ReadWholeFile(path);
  if (which == "mirelo") LoadWithMirelo(file);
  if (which == "libpng" && LoadWithLibpng(file) == 0) return 1;
  return 0;
}

// Peak memory of each decoder, each in a process of its own, against the
// process that only reads the file.
int PeakMemory(const char* self) {
  const std::string path = "/tmp/png_decode_bench_" + std::to_string(::getpid()) + ".png";
  const std::vector<uint8_t> file = PhotoPng();
  {
    TFileStream out(path, fmCreate);
    out.WriteBuffer(file.data(), file.size());
  }
  std::printf("%d x %d photograph, %zu bytes of PNG; picture %zu bytes\n", kPhotoWidth, kPhotoHeight, file.size(),
              size_t{3} * kPhotoWidth * kPhotoHeight);
  for (const char* which : {"none", "mirelo", "libpng"}) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string flag = std::string("--decode-once=") + which;
      ::execl(self, self, flag.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    std::printf("peak resident memory, %-6s: %ld KiB\n", which, usage.ru_maxrss);
  }
  ::unlink(path.c_str());
  return 0;
}

}  // namespace
}  // namespace mirelo::bench

int main(int argc, char** argv) {
  using namespace mirelo::bench;
  if (argc == 3 && std::strncmp(argv[1], "--decode-once=", 14) == 0) return DecodeOnce(argv[1] + 14, argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--peak-memory") == 0) return PeakMemory("/proc/self/exe");
  // Interleaving is the default here; a later flag on the command line wins.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // A file named on the command line, or the synthetic photograph; made
  // outside every timing.
  File() = count > 1 ? mirelo::ReadWholeFile(args[1]) : PhotoPng();
  RatioReporter reporter("BM_MireloLoad", "BM_LibpngDecode", "PNG load / libpng decode");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
