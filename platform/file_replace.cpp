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

}  // namespace

int CreateTemporaryIn(const std::string& folder, std::string& temporary) {
  // An empty folder is the current one.
  const std::string stem = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + ".mirelo-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = stem + RandomSuffix();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0) temporary = candidate;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool KeepReplacedAttributes(int fd, const struct stat& replaced) {
  const bool same_owner =
      ::geteuid() == 0 ? ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0 : ::geteuid() == replaced.st_uid;
  const mode_t mode = replaced.st_mode & (same_owner ? 07777 : 01777);
  return ::fchmod(fd, mode) == 0 && (same_owner || ::geteuid() != 0);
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
