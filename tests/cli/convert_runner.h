// Running mirelo-convert as a script would, and the files around it.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace mirelo::testing {

struct CommandRun {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// `prefix` runs before the converter in the same shell (limits, traps). A
// converter that blocks is stopped after a minute and shows as status 124.
// `stderr_to` sends the standard error elsewhere ("" joins it to the output).
inline CommandRun RunConvert(const std::string& arguments, const std::string& prefix = "",
                             const std::string& stderr_to = "") {
  CommandRun run;
  const std::string command = prefix + "exec timeout 60 " + std::string(MIRELO_CONVERT) + " " + arguments +
                              (stderr_to.empty() ? " 2>&1" : " 2>" + stderr_to);
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The names in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The paths below a folder, relative to it and sorted (folders end in "/").
inline std::vector<std::string> TreeOf(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    paths.push_back(entry.path().lexically_relative(folder).string() + (entry.is_directory() ? "/" : ""));
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A 24-bit bitmap file of a smooth pattern, or of noise from the seed.
inline void WriteBitmap(const std::string& path, int width, int height, unsigned noise_seed = 0) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  std::mt19937 random(noise_seed);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width * 3; ++x) row[x] = static_cast<uint8_t>(noise_seed != 0 ? random() : x * 7 + y);
  }
  bitmap.SaveToFile(path);
}

}  // namespace mirelo::testing
