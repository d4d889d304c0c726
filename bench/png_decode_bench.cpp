// Loading a 4000 × 3000 photograph from PNG against libpng decoding the same
// file in the same run, both from memory into a picture of their own made
// for each run. Our side also turns red, green, blue into the picture's
// blue, green, red; libpng delivers its rows as they are.
//
//   png_decode_bench [FILE.png]     timings (the synthetic photo by default)
//   png_decode_bench --peak-memory  peak resident memory of one decode each
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/decoder_comparison.h"
#include "bench/test_image.h"
#include "platform/stream.h"
#include "png/pngimage.h"
#include "tests/support/reference_png.h"

namespace mirelo::bench {
namespace {

std::vector<uint8_t>& File() { return ComparedFile(); }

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

// One decode by the named side, for the memory report.
bool DecodeOnce(const std::string& which, const std::vector<uint8_t>& file) {
  if (which == "mirelo") return LoadWithMirelo(file) > 0;
  return which == "libpng" && LoadWithLibpng(file) != 0;
}

std::string Describe(const std::vector<uint8_t>& file) {
  return std::to_string(kPhotoWidth) + " x " + std::to_string(kPhotoHeight) + " photograph, " +
         std::to_string(file.size()) + " bytes of PNG; picture " +
         std::to_string(size_t{3} * kPhotoWidth * kPhotoHeight) + " bytes";
}

}  // namespace
}  // namespace mirelo::bench

int main(int argc, char** argv) {
  using namespace mirelo::bench;
  return RunDecoderComparison(argc, argv,
                              {".png", "mirelo", "libpng", "BM_MireloLoad", "BM_LibpngDecode",
                               "PNG load / libpng decode", PhotoPng, Describe, DecodeOnce});
}
