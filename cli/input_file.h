// An input file opened for converting. Only a regular file is accepted: a
// FIFO, a device or a socket would block the run or never end, so it is
// refused at once (it is opened without waiting for a writer and checked
// before anything is read). Its header is probed, and the picture is read
// through the same descriptor, so the file checked is the file converted. A
// small file is probed in memory; a larger one through the stream's mapping
// of the file (platform/file_mapping.h), which a bitmap reader then uses for
// the rows as well; a larger file that cannot be mapped through the stream,
// each header read where it lies (a GIF, whose probe walks every block, is
// read whole).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/picture_probe.h"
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
  // What the picture will take once decoded, read from its header (see
  // core/picture_probe.h); `extension` names the format.
  std::optional<PictureProbe> ProbeHeader(const std::string& extension);
  // Lets go of the content read or mapped for probing.
  void Release();
  // The file as a stream, at its start.
  TStream& Stream() { return *stream_; }

 private:
  std::unique_ptr<TFileStream> stream_;
  uint64_t size_ = 0;
  std::vector<uint8_t> read_;                    // the content that was read
  std::shared_ptr<const TFileMapping> mapping_;  // or mapped
  std::span<const uint8_t> content_;             // either; empty: probe the stream
};

}  // namespace mirelo::cli
