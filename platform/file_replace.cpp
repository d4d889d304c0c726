#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/file_path.h"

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

std::string RandomSuffix() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::string suffix(6, 'X');
  for (char& c : suffix) c = kLetters[source() % (sizeof kLetters - 1)];
  return suffix;
}

// Tries fresh temporary names in `folder` until `make` (which creates a file
// under the name it is given, or fails with errno) does not find the name
// taken. The name is short so that it fits wherever a final name fits, and
// hidden so that file lists never show it.
template <typename Make>
bool MakeUnderTemporaryName(const std::string& folder, std::string& temporary, Make&& make) {
  // An empty folder is the current one.
  const std::string stem = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + ".mirelo-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = stem + RandomSuffix();
    if (make(candidate)) {
      temporary = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// The name through which an open descriptor's file can be linked anew.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int CreateTemporaryIn(const std::string& folder, std::string& temporary) {
  int fd = -1;
  MakeUnderTemporaryName(folder, temporary, [&](const std::string& candidate) {
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0;
  });
  return fd;
}

int CreateUnnamedIn(const std::string& folder) {
  // Linking goes through the descriptor's name under /proc (linkat with
  // AT_EMPTY_PATH needs a privilege): without it an unnamed file could
  // never take its name.
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool LinkUnnamed(int fd, const std::string& path) {
  return ::linkat(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool LinkUnnamedUnderTemporaryName(int fd, const std::string& folder, std::string& temporary) {
  return MakeUnderTemporaryName(folder, temporary,
                                [&](const std::string& candidate) { return LinkUnnamed(fd, candidate); });
}

bool KeepReplacedAttributes(int fd, const struct stat& replaced) {
  // The owner (as root) and the permission bits, as cp keeps them: never
  // the set-user-id, set-group-id or sticky bits, which belonged to the old
  // file's content and must not pass to a new one (a picture made setuid
  // root by replacing a setuid program).
  const bool owner_kept = ::geteuid() != 0 || ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
  return ::fchmod(fd, replaced.st_mode & 0777) == 0 && owner_kept;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  const std::string target = FileNamedBy(path);
  const std::string folder = FolderOf(target);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;

  std::string temporary;
  const int fd = CreateTemporaryIn(folder, temporary);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && (!replacing || KeepReplacedAttributes(fd, old)) && ::fsync(fd) == 0;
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
