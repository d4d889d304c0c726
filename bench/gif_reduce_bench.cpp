// Colour reduction of a 4000 × 3000 photo-like bitmap with the import's
// defaults (the 216-colour cube, no dithering) and with Floyd–Steinberg,
// against the floor for the default: computing the cube index of every
// pixel into a reused buffer, nothing else.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/test_image.h"
#include "gif/colour/color_lookup.h"
#include "gif/colour/color_reduction.h"
#include "platform/bitmap.h"

namespace mirelo {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The benchmarks' synthetic photograph, made once.
TBitmap& PhotoLike() {
  static const std::unique_ptr<TBitmap> bitmap = bench::MakePhotoLikeBitmap(kWidth, kHeight);
  return *bitmap;
}

void ReportMegapixels(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

// ReduceColors with the default method and the dither kind of the argument.
void BM_Reduce(benchmark::State& state) {
  TBitmap& source = PhotoLike();
  const auto dither_kind = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    auto result = ReduceColors(source, 6, dither_kind, 8, nullptr);
    benchmark::DoNotOptimize(result.get());
  }
  ReportMegapixels(state);
}

void BM_CubeIndexOnly(benchmark::State& state) {
  const TBitmap& source = PhotoLike();
  std::vector<uint8_t> indices(static_cast<size_t>(kWidth) * kHeight);
  for (auto _ : state) {
    uint8_t* out = indices.data();
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = source.ScanLine(y);
      for (int x = 0; x < kWidth; ++x, row += 3) *out++ = TNetscapeColorLookup::Index(row[2], row[1], row[0]);
    }
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  ReportMegapixels(state);
}

BENCHMARK(BM_CubeIndexOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce)->ArgName("dither_kind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirelo

BENCHMARK_MAIN();
