// Byte streams: the abstract stream, a growable memory stream and a file
// stream over POSIX descriptors.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mirelo {

class TFileMapping;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to `count` bytes and returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes up to `count` bytes and returns how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  virtual int64_t Size();

  // Exact transfers: anything short raises EReadError / EWriteError.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  void WriteBuffer(std::span<const uint8_t> bytes) { WriteBuffer(bytes.data(), bytes.size()); }
  // Copies `count` bytes from `source` (the whole of it from its start when
  // count is 0) and returns the number copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  // The whole underlying file as a view that keeps its bytes unchanged while
  // held (platform/file_mapping.h), for readers that would rather use the
  // bytes where they are than copy them; offsets in it are stream
  // positions. Null for streams that are not files, and whenever the file
  // cannot be mapped safely: the reader then reads.
  virtual std::shared_ptr<const TFileMapping> Mapping() { return nullptr; }
};

class TMemoryStream : public TStream {
 public:
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

  void SetSize(size_t size) { data_.resize(size); }
  void Clear() {
    data_.clear();
    position_ = 0;
  }
  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  std::span<const uint8_t> Bytes() const { return data_; }
  std::vector<uint8_t>& Data() { return data_; }
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

// A read-only stream over bytes that someone else owns.
class TSpanStream : public TStream {
 public:
  explicit TSpanStream(std::span<const uint8_t> data) : data_(data) {}
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
};

enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareDenyWrite = 0x0020,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
 public:
  // Opening fails with EFOpenError ("ファイル %s は開けません"), creating with
  // EFCreateError ("ファイル %s を作成できません"). Share modes have no
  // counterpart on this system and are accepted as they are.
  TFileStream(const std::string& path, unsigned mode);
  // Takes over an open descriptor.
  TFileStream(int descriptor, std::string path) : path_(std::move(path)), fd_(descriptor) {}
  ~TFileStream() override;
  // Closes now; false when the system reports a failure (data not written).
  bool Close();
  // The system's error number of the last failed write or close, 0 when
  // none failed.
  int LastError() const { return last_error_; }

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  const std::string& FileName() const { return path_; }
  // Made at the first call and kept while the stream lives.
  std::shared_ptr<const TFileMapping> Mapping() override;

 private:
  std::string path_;
  int fd_ = -1;
  int last_error_ = 0;
  bool mapping_tried_ = false;
  std::shared_ptr<const TFileMapping> mapping_;
};

// The whole content of a file, read in one piece.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace mirelo
