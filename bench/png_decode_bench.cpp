// Loading a 4000 × 3000 photograph from PNG against libpng decoding the same
// file in the same run, both from memory into a picture of their own made
// for each run. Our side also turns red, green, blue into the picture's
// blue, green, red; libpng delivers its rows as they are.
//
//   png_decode_bench [FILE.png]     timings (the synthetic photo by default)
//   png_decode_bench --peak-memory  peak resident memory of one decode each
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/test_image.h"
#include "platform/stream.h"
#include "png/pngimage.h"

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

struct MemoryInput {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (in->pos + n > in->bytes->size()) png_error(png, "read past the end");
  std::memcpy(out, in->bytes->data() + in->pos, n);
  in->pos += n;
}

// libpng's full decode into one block of rows; 0 on an error.
int64_t LoadWithLibpng(const std::vector<uint8_t>& file) {
  // Nothing with a destructor is made between setjmp and the last libpng call.
  std::vector<png_bytep> rows;
  MemoryInput input{&file, 0};
  uint8_t* pixels = nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(pixels);
    return 0;
  }
  png_set_read_fn(png, &input, ReadFromMemory);
  png_read_info(png, info);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  pixels = static_cast<uint8_t*>(std::malloc(row_bytes * height));
  rows.resize(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  benchmark::DoNotOptimize(pixels);
  std::free(pixels);
  return width;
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
