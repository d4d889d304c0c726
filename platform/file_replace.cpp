#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace mirelo {

namespace {

// The file a path names, following symbolic links; the path itself when it
// is none or the link leads nowhere.
std::string FileNamedBy(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  return error ? path : target.string();
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The replaced file's permission bits, and its owner when we may give it.
bool KeepAttributes(int fd, const struct stat& old) {
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
  return true;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int CreateTemporaryIn(const std::string& folder, std::string& temporary) {
  const auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<unsigned long long>(::getpid()) << 20);
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    temporary = folder + "/.mirelo-" + std::to_string((seed + attempt * 7919ull) % 1000000007ull) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  const std::string target = FileNamedBy(path);
  const std::string folder = FolderOf(target);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;

  std::string temporary;
  const int fd = CreateTemporaryIn(folder, temporary);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && (!replacing || KeepAttributes(fd, old)) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  // The new name is on disk once the folder is.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

}  // namespace mirelo
