// An input file opened for converting. Only a regular file is accepted: a
// FIFO, a device or a socket would block the run or never end, so it is
// refused at once (it is opened without waiting for a writer and checked
// before anything is read). Its content is at hand for probing its header,
// and the picture is read through the same descriptor, so the file checked
// is the file converted. A small file is read into memory; a larger one is
// the stream's mapping of the file (platform/file_mapping.h), which a bitmap
// reader then uses for the rows as well; a larger file that cannot be mapped
// is read as far as its probe looks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file_mapping.h"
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
  // The content for probing (empty if it could not be had), until Release:
  // the whole file, or of a large file that cannot be mapped the part its
  // probe reads (the whole of a GIF, the first 256 KiB of anything else).
  std::span<const uint8_t> Bytes() const { return content_; }
  void Release();
  // The file as a stream, at its start.
  TStream& Stream() { return *stream_; }

 private:
  std::unique_ptr<TFileStream> stream_;
  uint64_t size_ = 0;
  std::vector<uint8_t> read_;                    // the content that was read
  std::shared_ptr<const TFileMapping> mapping_;  // or mapped
  std::span<const uint8_t> content_;
};

}  // namespace mirelo::cli
