// An input file opened for converting. Only a regular file is accepted: a
// FIFO, a device or a socket would block the run or never end, so it is
// refused at once (it is opened without waiting for a writer and checked
// before anything is read). Its content is at hand for probing its header
// (read into memory when small, mapped otherwise), and the picture is read
// through the same descriptor, so the file checked is the file converted.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace mirelo::cli {

class InputFile {
 public:
  // Raises Exception naming what the file is when it is not a regular file,
  // and EFOpenError ("ファイル %s は開けません") when it cannot be opened.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  uint64_t Size() const { return size_; }
  // The whole content (empty if it could not be had), until Release.
  std::span<const uint8_t> Bytes() const { return content_; }
  void Release();
  // The file as a stream, at its start.
  TStream& Stream() { return *stream_; }

 private:
  std::unique_ptr<TFileStream> stream_;
  uint64_t size_ = 0;
  std::vector<uint8_t> small_;  // the content of a small file
  void* mapped_ = nullptr;      // or of a larger one
  std::span<const uint8_t> content_;
};

}  // namespace mirelo::cli
