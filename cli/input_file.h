// An input file opened for converting. Only a regular file is accepted: a
// FIFO, a device or a socket would block the run or never end, so it is
// refused at once (it is opened without waiting for a writer and checked
// before anything is read). The content is mapped so that its header can be
// probed, and read through the same descriptor, so the file checked is the
// file converted.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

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
  // The whole content, until Unmap.
  std::span<const uint8_t> Bytes() const { return {mapped_, mapped_ == nullptr ? 0 : size_}; }
  void Unmap();
  // The file as a stream, at its start.
  TStream& Stream() { return *stream_; }

 private:
  std::unique_ptr<TFileStream> stream_;
  uint64_t size_ = 0;
  const uint8_t* mapped_ = nullptr;
};

}  // namespace mirelo::cli
