// The frame of a benchmark that compares one of our decoders with a peer on
// one file. Without options: the registered benchmarks run interleaved (a
// slow moment of the shared machine hits both sides alike) and end with the
// ratio of our time over the peer's, on the synthetic photograph or on a file
// named on the command line. With --peak-memory: the peak resident memory of
// one decode by each side, each in a fresh process of this program, against
// a process that only reads the file.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/stream.h"

namespace mirelo::bench {

struct DecoderComparison {
  const char* extension;  // of the temporary file, e.g. ".png"
  const char* ours;       // the sides' names for one decode in a fresh process
  const char* peer;
  const char* oursBenchmark;  // the benchmark functions the ratio compares
  const char* peerBenchmark;
  const char* label;  // heads the ratio lines
  // The synthetic file, made outside every timing.
  std::vector<uint8_t> (*makeFile)();
  // The first line of the memory report, e.g. the picture's size.
  std::string (*describe)(const std::vector<uint8_t>& file);
  // Decodes the file once with the named side; false on a failure.
  bool (*decodeOnce)(const std::string& which, const std::vector<uint8_t>& file);
};

// The file the timed benchmarks decode.
inline std::vector<uint8_t>& ComparedFile() {
  static std::vector<uint8_t> file;
  return file;
}

inline int ReportPeakMemory(const char* self, const DecoderComparison& c) {
  const std::string path = "/tmp/decoder_comparison_" + std::to_string(::getpid()) + c.extension;
  const std::vector<uint8_t> file = c.makeFile();
  {
    TFileStream out(path, fmCreate);
    out.WriteBuffer(file.data(), file.size());
  }
  std::printf("%s\n", c.describe(file).c_str());
  for (const char* which : {"none", c.ours, c.peer}) {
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
    const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    std::printf("peak resident memory, %-6s: %ld KiB%s\n", which, usage.ru_maxrss, failed ? " (failed)" : "");
  }
  ::unlink(path.c_str());
  return 0;
}

inline int RunDecoderComparison(int argc, char** argv, const DecoderComparison& c) {
  if (argc == 3 && std::strncmp(argv[1], "--decode-once=", 14) == 0) {
    const std::vector<uint8_t> file = ReadWholeFile(argv[2]);
    // "none" only reads the file.
    return std::strcmp(argv[1] + 14, "none") == 0 || c.decodeOnce(argv[1] + 14, file) ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "--peak-memory") == 0) return ReportPeakMemory("/proc/self/exe", c);
  // Interleaving is the default here; a later flag on the command line wins.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  ComparedFile() = count > 1 ? ReadWholeFile(args[1]) : c.makeFile();
  RatioReporter reporter(c.oursBenchmark, c.peerBenchmark, c.label);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace mirelo::bench
