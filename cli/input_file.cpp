#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/picture.h"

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

[[noreturn]] void CannotOpen(const std::string& path, int error) {
  throw EFOpenError(Format(texts::kCannotOpenFile, path.c_str()), std::strerror(error));
}

}  // namespace

InputFile::InputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) CannotOpen(path, errno);
  stream_ = std::make_unique<TFileStream>(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) CannotOpen(path, errno);
  if (!S_ISREG(info.st_mode)) throw Exception(std::string("is ") + KindOf(info.st_mode) + ", not a regular file");
  // Reads of a regular file never wait; the flag only mattered for opening.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_ = static_cast<uint64_t>(info.st_size);
  if (size_ > kReadWhole) {
    // Without a mapping the probe reads through the stream.
    mapping_ = stream_->Mapping();
    if (mapping_ != nullptr) content_ = mapping_->Bytes();
    return;
  }
  read_.resize(static_cast<size_t>(size_));
  size_t done = 0;
  while (done < read_.size()) {
    const ssize_t got = ::pread(fd, read_.data() + done, read_.size() - done, static_cast<off_t>(done));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  read_.resize(done);
  content_ = read_;
}

InputFile::~InputFile() { Release(); }

std::optional<PictureProbe> InputFile::ProbeHeader(const std::string& extension) {
  if (mapping_ != nullptr || size_ <= kReadWhole) return ProbePicture(content_, extension);
  return ProbePicture(*stream_, extension);
}

void InputFile::Release() {
  mapping_.reset();
  read_ = {};
  content_ = {};
}

}  // namespace mirelo::cli
