// Saving a 4000 × 3000 photograph as PNG against its floor: zlib at level 7
// alone over the same Sub-filtered rows. Everything the writer does besides
// deflate (packing, filtering, CRC, chunk framing) shows as the difference.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/png_test_image.h"
#include "platform/stream.h"
#include "png/pngimage.h"

namespace mirelo::bench {
namespace {

TBitmap& Photo() {
  static const std::unique_ptr<TBitmap> photo = MakePhotoLikeBitmap(kPhotoWidth, kPhotoHeight);
  return *photo;
}

// The rows as the writer produces them with its default Sub filter: filter
// byte 1, then red, green, blue differences to the pixel on the left.
const std::vector<uint8_t>& SubFilteredRows() {
  static const std::vector<uint8_t> rows = [] {
    const TBitmap& photo = Photo();
    const size_t row_bytes = size_t{3} * kPhotoWidth;
    std::vector<uint8_t> out;
    out.reserve((row_bytes + 1) * kPhotoHeight);
    std::vector<uint8_t> rgb(row_bytes);
    for (int y = 0; y < kPhotoHeight; ++y) {
      const uint8_t* bgr = photo.ScanLine(y);
      for (size_t x = 0; x < kPhotoWidth; ++x) {
        rgb[3 * x] = bgr[3 * x + 2];
        rgb[3 * x + 1] = bgr[3 * x + 1];
        rgb[3 * x + 2] = bgr[3 * x];
      }
      out.push_back(1);
      for (size_t i = 0; i < row_bytes; ++i) out.push_back(static_cast<uint8_t>(rgb[i] - (i >= 3 ? rgb[i - 3] : 0)));
    }
    return out;
  }();
  return rows;
}

void BM_PngSave(benchmark::State& state) {
  TBitmap& photo = Photo();
  TMemoryStream out;
  for (auto _ : state) {
    out.Clear();
    TPNGObject png;
    png.Assign(&photo);
    png.SaveToStream(out);
    benchmark::DoNotOptimize(out.Memory());
  }
  state.counters["bytes"] = static_cast<double>(out.Size());
}

void BM_ZlibFloor(benchmark::State& state) {
  const std::vector<uint8_t>& rows = SubFilteredRows();
  std::vector<uint8_t> buffer(65535);
  size_t total = 0;
  for (auto _ : state) {
    z_stream z{};
    deflateInit(&z, 7);
    z.next_in = const_cast<Bytef*>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    total = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      result = deflate(&z, Z_FINISH);
      total += buffer.size() - z.avail_out;
    }
    deflateEnd(&z);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = static_cast<double>(total);
}

BENCHMARK(BM_PngSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ZlibFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Prints the runs as usual and, at the end, the writer's time over the floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto save = times_.find("BM_PngSave");
    const auto floor = times_.find("BM_ZlibFloor");
    if (save == times_.end() || floor == times_.end() || floor->second.real <= 0 || floor->second.cpu <= 0) return;
    std::printf("PNG save / zlib level-7 floor: %.3f real (%.1f ms / %.1f ms), %.3f CPU (%.1f ms / %.1f ms)\n",
                save->second.real / floor->second.real, save->second.real, floor->second.real,
                save->second.cpu / floor->second.cpu, save->second.cpu, floor->second.cpu);
  }

 private:
  struct Times {
    double real = 0;
    double cpu = 0;
  };
  std::map<std::string, Times> times_;
};

}  // namespace
}  // namespace mirelo::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  mirelo::bench::Photo();  // built once, outside every timing
  mirelo::bench::SubFilteredRows();
  mirelo::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
