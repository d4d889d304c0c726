// Saving a 4000 × 3000 photograph as PNG against its floor: zlib at level 7
// alone over the same Sub-filtered rows. Everything the writer does besides
// deflate (packing, filtering, CRC, chunk framing) shows as the difference.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/test_image.h"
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

// Takes the file and keeps only its length: the floor does not keep its
// output either.
class TCountingStream : public TStream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    benchmark::DoNotOptimize(buffer);
    size_ += static_cast<int64_t>(count);
    return count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return size_; }

 private:
  int64_t size_ = 0;
};

void BM_PngSave(benchmark::State& state) {
  TBitmap& photo = Photo();
  int64_t bytes = 0;
  for (auto _ : state) {
    TCountingStream out;
    TPNGObject png;
    png.Assign(&photo);
    png.SaveToStream(out);
    bytes = out.Position();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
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

// Single runs, repeated and interleaved (see main): the machine is shared,
// and a slow moment should hit both alike.
BENCHMARK(BM_PngSave)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_ZlibFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace mirelo::bench

int main(int argc, char** argv) {
  // Interleaving is the default here; a later flag on the command line wins.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  mirelo::bench::Photo();  // built once, outside every timing
  mirelo::bench::SubFilteredRows();
  mirelo::bench::RatioReporter reporter("BM_PngSave", "BM_ZlibFloor", "PNG save / zlib level-7 floor");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
