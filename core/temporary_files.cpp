#include "core/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/file_replace.h"

namespace mirelo {

namespace {

// The registry of temporaries in flight. Creating, committing and removing
// all happen under its lock, so a removal for exit sees every file that
// exists under a temporary name, and none appears after it.
struct TemporaryRegistry {
  std::mutex lock;
  std::vector<std::string> paths;
};

// Never destroyed: a signal may end the process while static objects are
// being torn down at exit, and the registry must still be there for it.
TemporaryRegistry& Registry() {
  static TemporaryRegistry& registry = *new TemporaryRegistry;
  return registry;
}

void Forget(std::vector<std::string>& paths, const std::string& path) {
  const auto found = std::find(paths.begin(), paths.end(), path);
  if (found != paths.end()) paths.erase(found);
}

}  // namespace

int CreateTemporaryFile(const std::string& folder, std::string& path) {
  TemporaryRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  const int fd = CreateTemporaryIn(folder, path);
  if (fd >= 0) registry.paths.push_back(path);
  return fd;
}

bool CommitTemporaryFile(const std::string& path, const std::string& target) {
  TemporaryRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  if (::rename(path.c_str(), target.c_str()) != 0) return false;
  Forget(registry.paths, path);
  return true;
}

void DiscardTemporaryFile(const std::string& path) {
  TemporaryRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  ::unlink(path.c_str());
  Forget(registry.paths, path);
}

void RemoveTemporaryFilesForExit() {
  TemporaryRegistry& registry = Registry();
  registry.lock.lock();  // never released: the process ends next
  for (const std::string& path : registry.paths) ::unlink(path.c_str());
  registry.paths.clear();
}

size_t TemporaryFilesInFlight() {
  TemporaryRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  return registry.paths.size();
}

}  // namespace mirelo
