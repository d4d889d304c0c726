// The stream flavour of the checked byte reader (see byte_reader.h): the
// same reads over a TStream, for formats read straight from a file or
// memory stream. It keeps no buffer of its own, so the stream's position is
// always the reader's, and code that reads or seeks the stream directly may
// be mixed with it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/byte_reader.h"
#include "platform/stream.h"

namespace mirelo {

class StreamByteReader : public ByteDecoding<StreamByteReader> {
 public:
  StreamByteReader(TStream& stream, ShortDataError fail) : stream_(stream), fail_(fail) {}

  TStream& Stream() const { return stream_; }
  int64_t Position() const { return stream_.Position(); }
  void SetPosition(int64_t position) { stream_.SetPosition(position); }
  // Moves the position by `offset` bytes (back when negative).
  void SeekRelative(int64_t offset) { stream_.Seek(offset, TSeekOrigin::soCurrent); }
  int64_t Size() const { return stream_.Size(); }
  // Bytes between the position and the end; 0 past the end.
  int64_t Remaining() const;

  // Reads until `count` bytes are in or the stream ends; returns how many
  // were read.
  size_t ReadUpTo(void* buffer, size_t count);
  // Reads exactly `count` bytes or raises the reader's error (or `fail`);
  // what was there has been consumed by then.
  void ReadExact(void* buffer, size_t count) { ReadExact(buffer, count, fail_); }
  void ReadExact(void* buffer, size_t count, ShortDataError fail);
  // The next byte, or nothing at the end.
  std::optional<uint8_t> NextByte();

 private:
  TStream& stream_;
  ShortDataError fail_;
};

}  // namespace mirelo
