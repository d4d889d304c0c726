// Colour reduction of a 4000 × 3000 photo-like bitmap with the import's
// defaults (the 216-colour cube, no dithering) and with Floyd–Steinberg,
// against the floor for the default: computing the cube index of every
// pixel into a reused buffer, nothing else.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/color_lookup.h"
#include "gif/color_reduction.h"
#include "platform/bitmap.h"

namespace mirelo {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth gradients with a little noise, so that neighbouring pixels differ
// as in a photograph.
TBitmap& PhotoLike() {
  static TBitmap* bitmap = [] {
    auto* b = new TBitmap(kWidth, kHeight, TPixelFormat::pf24bit);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = b->ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = static_cast<int>(seed >> 28) - 8;
        auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
        row[3 * x] = clamp(x * 255 / kWidth + noise);
        row[3 * x + 1] = clamp(y * 255 / kHeight + noise / 2);
        row[3 * x + 2] = clamp((x + y) * 255 / (kWidth + kHeight) - noise);
      }
    }
    return b;
  }();
  return *bitmap;
}

void ReportMegapixels(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                              benchmark::Counter::kIsRate);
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
