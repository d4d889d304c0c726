// Loading a GIF of many 1 × 1 frames (50,000 to 400,000, each with a
// graphic control extension) and destroying the image again: the time per
// frame must stay flat as the count grows. Each size's time per frame is
// printed over the smallest size's, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/stream.h"

namespace {

std::vector<uint8_t> GifOfFrames(int frames) {
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  const uint8_t frame[] = {
      0x21, 0xF9, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,           // graphic control: delay 1
      0x2C, 0,    0,    0,    0,    1,    0,    1,    0, 0x00,  // image descriptor, 1 × 1
      0x02, 0x02, 0x44, 0x01, 0x00,                             // clear, 0, end in 3-bit codes
  };
  file.reserve(file.size() + sizeof frame * static_cast<size_t>(frames) + 1);
  for (int i = 0; i < frames; ++i) file.insert(file.end(), frame, frame + sizeof frame);
  file.push_back(0x3B);
  return file;
}

void LoadFrames(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const std::vector<uint8_t> file = GifOfFrames(frames);
  for (auto _ : state) {
    mirelo::TSpanStream stream(file);
    mirelo::TGIFImage image;
    image.LoadFromStream(stream);
    if (image.Frames().Count() != frames) state.SkipWithError("frames lost");
  }
  state.counters["per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LoadFrames)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Prints each size's time per frame over the first size's.
class PerFrameReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        perFrame_[std::stol(run.run_name.args)] = run.counters.at("per_frame").value;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (perFrame_.empty()) return;
    const double first = perFrame_.begin()->second;
    for (const auto& [frames, seconds] : perFrame_)
      std::printf("GIF load, %ld frames: %.3f us per frame, %.2f x the per-frame time at %ld\n", frames, seconds * 1e6,
                  seconds / first, perFrame_.begin()->first);
  }

 private:
  std::map<long, double> perFrame_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PerFrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
