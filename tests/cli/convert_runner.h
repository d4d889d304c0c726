// Running mirelo-convert as a script would, and the files around it.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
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
// `wrapper` runs the converter ("setpriv … " to run it as another user).
inline CommandRun RunConvert(const std::string& arguments, const std::string& prefix = "",
                             const std::string& stderr_to = "", const std::string& wrapper = "") {
  CommandRun run;
  const std::string command = prefix + "exec " + wrapper + "timeout 60 " + std::string(MIRELO_CONVERT) + " " +
                              arguments + (stderr_to.empty() ? " 2>&1" : " 2>" + stderr_to);
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct ChildEnd {
  int status = 0;
  long max_rss_kb = 0;
};

// Starts the converter with the arguments, its output and errors going to
// /dev/null; `in_child` runs in the child first (limits, descriptors).
inline pid_t SpawnConvert(const std::vector<std::string>& arguments, const std::function<void()>& in_child = nullptr) {
  std::vector<char*> argv{const_cast<char*>(MIRELO_CONVERT)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (in_child) in_child();
    ::execv(MIRELO_CONVERT, argv.data());
    ::_exit(127);
  }
  return pid;
}

inline ChildEnd WaitForChild(pid_t pid) {
  ChildEnd end;
  struct rusage usage {};
  ::wait4(pid, &end.status, 0, &usage);
  end.max_rss_kb = usage.ru_maxrss;
  return end;
}

// The names in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The converter's temporary files (".mirelo-XXXXXX") in a folder.
inline std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FilesIn(folder))
    if (name.rfind(".mirelo-", 0) == 0) found.push_back(name);
  return found;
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

// Writes `bytes` as the whole file.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The message with "IN/" and "OUT/" standing for the two folders.
inline std::string InFolders(std::string message, const std::string& in, const std::string& out) {
  for (const auto& [name, folder] : {std::pair<std::string, std::string>{"IN/", in + "/"}, {"OUT/", out + "/"}})
    for (size_t at = message.find(name); at != std::string::npos; at = message.find(name, at + folder.size()))
      message.replace(at, name.size(), folder);
  return message;
}

// What the converter adds to a damaged picture's warning under --lenient.
inline const std::string kLenient = " (written as far as it could be read, --lenient)";

}  // namespace mirelo::testing
