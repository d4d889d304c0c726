#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"

namespace mirelo::cli {

namespace {

// Files up to this size are read for probing: mapping and unmapping costs
// more than reading them.
constexpr uint64_t kReadWhole = 64 * 1024;

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

InputFile::InputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(Format(texts::kCannotOpenFile, path.c_str()));
  stream_ = std::make_unique<TFileStream>(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw EFOpenError(Format(texts::kCannotOpenFile, path.c_str()));
  if (!S_ISREG(info.st_mode)) throw Exception(std::string("is ") + KindOf(info.st_mode) + ", not a regular file");
  // Reads of a regular file never wait; the flag only mattered for opening.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_ = static_cast<uint64_t>(info.st_size);
  if (size_ <= kReadWhole) {
    small_.resize(static_cast<size_t>(size_));
    const ssize_t got = ::pread(fd, small_.data(), small_.size(), 0);
    small_.resize(got > 0 ? static_cast<size_t>(got) : 0);
    content_ = small_;
  } else {
    mapped_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped_ == MAP_FAILED) mapped_ = nullptr;
    if (mapped_ != nullptr) content_ = {static_cast<const uint8_t*>(mapped_), static_cast<size_t>(size_)};
  }
}

InputFile::~InputFile() { Release(); }

void InputFile::Release() {
  if (mapped_ != nullptr) ::munmap(mapped_, size_);
  mapped_ = nullptr;
  small_ = {};
  content_ = {};
}

}  // namespace mirelo::cli
