// A console reporter that ends with our time over a peer's, for benchmarks
// that run each side as repeated single runs (interleaved, so that a slow
// moment of the shared machine hits both alike): the ratio of the fastest
// runs (the least disturbed) and of the medians, by wall and by CPU time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mirelo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // `label` heads the lines, e.g. "PNG save / zlib level-7 floor".
  RatioReporter(std::string ours, std::string peer, std::string label)
      : ours_(std::move(ours)), peer_(std::move(peer)), label_(std::move(label)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      Times& times = times_[run.run_name.function_name];
      times.real.push_back(run.GetAdjustedRealTime());
      times.cpu.push_back(run.GetAdjustedCPUTime());
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto ours = times_.find(ours_);
    const auto peer = times_.find(peer_);
    if (ours == times_.end() || peer == times_.end()) return;
    const Times& a = ours->second;
    const Times& b = peer->second;
    Print("fastest", Min(a.real), Min(b.real), Min(a.cpu), Min(b.cpu));
    Print("median", Median(a.real), Median(b.real), Median(a.cpu), Median(b.cpu));
  }

 private:
  struct Times {
    std::vector<double> real;
    std::vector<double> cpu;
  };
  static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  void Print(const char* what, double ours_real, double peer_real, double ours_cpu, double peer_cpu) const {
    std::printf("%s, %s runs: %.3f wall (%.1f / %.1f ms), %.3f CPU (%.1f / %.1f ms)\n", label_.c_str(), what,
                ours_real / peer_real, ours_real, peer_real, ours_cpu / peer_cpu, ours_cpu, peer_cpu);
  }

  std::string ours_;
  std::string peer_;
  std::string label_;
  std::map<std::string, Times> times_;
};

}  // namespace mirelo::bench
