/*
 * Moves bytes to and from memory, spans and POSIX descriptors through one set of partial Read,
 * Write and Seek calls. The exact transfers and the stream-to-stream copy loop over those calls
 * and turn a transfer of 0 bytes into an exception. Memory and span streams share their position
 * arithmetic, while a file stream leaves its position to the kernel.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/file_mapping.h"
#include "platform/stream_reader.h"

namespace mirelo {

// Measures by seeking to the end, then goes back, so a caller halfway through reading keeps its
// place.
int64_t TStream::Size() {
  const int64_t here = Seek(0, TSeekOrigin::soCurrent);
  const int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

namespace {
[[noreturn]] void RaiseStreamReadError() { throw EReadError(texts::kStreamReadError); }
}  // namespace

void TStream::ReadBuffer(void* buffer, size_t count) {
  StreamByteReader(*this, &RaiseStreamReadError).ReadExact(buffer, count);
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const size_t put = Write(in, count);
    // A partial write just continues the loop, but 0 means no progress and would repeat forever.
    // TSpanStream ends here for any nonzero count.
    if (put == 0) throw EWriteError(texts::kStreamWriteError);
    in += put;
    count -= put;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // At most 1 MiB is held at once, so 2.5 MiB travel as 1, 1 and 0.5 MiB. An empty source gives an
  // empty buffer and no pass.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
  int64_t left = count;
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.size())));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= static_cast<int64_t>(n);
  }
  return count;
}

namespace {

int64_t SeekWithin(int64_t size, size_t& position, int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = static_cast<int64_t>(position); break;
    case TSeekOrigin::soEnd: base = size; break;
  }
  const int64_t target = base + offset;
  // A target before the start changes nothing: from position 3, soCurrent with -5 gives -2, so 3
  // stays and is returned. Targets past the end are accepted.
  if (target < 0) return static_cast<int64_t>(position);
  position = static_cast<size_t>(target);
  return target;
}

size_t ReadFrom(std::span<const uint8_t> bytes, size_t& position, void* buffer, size_t count) {
  // Must precede the unsigned subtraction, which would wrap once a seek has passed the end. With
  // 10 bytes and position 8, a request for 5 yields 2.
  if (position >= bytes.size()) return 0;
  const size_t n = std::min(count, bytes.size() - position);
  std::memcpy(buffer, bytes.data() + position, n);
  position += n;
  return n;
}

}  // namespace

size_t TMemoryStream::Read(void* buffer, size_t count) { return ReadFrom(data_, position_, buffer, count); }

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  // After a seek past the end, the resize zero-fills the gap: 4 bytes, position 10 and 2 written
  // give 12, with offsets 4 to 9 zero.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  return SeekWithin(static_cast<int64_t>(data_.size()), position_, offset, origin);
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  data_ = ReadWholeFile(path);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  TFileStream file(path, fmCreate);
  file.WriteBuffer(data_.data(), data_.size());
}

size_t TSpanStream::Read(void* buffer, size_t count) { return ReadFrom(data_, position_, buffer, count); }

size_t TSpanStream::Write(const void*, size_t) { return 0; }

int64_t TSpanStream::Seek(int64_t offset, TSeekOrigin origin) {
  return SeekWithin(static_cast<int64_t>(data_.size()), position_, offset, origin);
}

TFileStream::TFileStream(const std::string& path, unsigned mode) : path_(path) {
  // Compared whole and first: fmCreate has its two low bits clear, so the mask below would take it
  // for fmOpenRead.
  if (mode == fmCreate) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(Format(texts::kCannotCreateFile, path.c_str()));
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd_ >= 0) {
    struct stat info {};
    // A directory can be opened for reading, so it is refused here. The descriptor is closed by
    // hand because the destructor does not run when this constructor throws.
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) throw EFOpenError(Format(texts::kCannotOpenFile, path.c_str()));
}

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  if (result != 0) last_error_ = errno;
  // Cleared even after a failure, so the destructor cannot close a number the system may have
  // reused. A second Close returns true.
  fd_ = -1;
  return result == 0;
}

size_t TFileStream::Read(void* buffer, size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  for (;;) {
    const ssize_t n = ::write(fd_, buffer, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) {
      last_error_ = errno;
      return 0;
    }
  }
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
  if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
  const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

std::shared_ptr<const TFileMapping> TFileStream::Mapping() {
  if (!mapping_tried_ && fd_ >= 0) {
    // Set before the attempt, so a mapping that fails is not tried again.
    mapping_tried_ = true;
    mapping_ = TFileMapping::Map(fd_);
  }
  return mapping_;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  const int64_t size = file.Size();
  std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(size, 0)));
  file.ReadBuffer(data.data(), data.size());
  return data;
}

}  // namespace mirelo
