#include "core/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/file_path.h"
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
  if (path.empty()) return;
  TemporaryRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  ::unlink(path.c_str());
  Forget(registry.paths, path);
}

int CreateOutputFile(const std::string& folder, std::string& path) {
  path.clear();
  const int fd = CreateUnnamedIn(folder);
  if (fd >= 0) return fd;
  return CreateTemporaryFile(folder, path);
}

bool CommitOutputFile(int fd, const std::string& path, const std::string& target) {
  if (!path.empty()) return CommitTemporaryFile(path, target);
  if (LinkUnnamed(fd, target)) return true;
  if (errno != EEXIST) return false;
  // Replacing: a link cannot take a name that exists, a rename can. The
  // temporary name exists for the time of these two calls, under the
  // registry's lock, so that a removal for exit waits until it is gone.
  TemporaryRegistry& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.lock);
  std::string linked;
  if (!LinkUnnamedUnderTemporaryName(fd, FolderOf(target), linked)) return false;
  if (::rename(linked.c_str(), target.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(linked.c_str());
  errno = error;
  return false;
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
