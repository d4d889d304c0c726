#include "platform/stream_reader.h"

#include <algorithm>

namespace mirelo {

int64_t StreamByteReader::Remaining() const { return std::max<int64_t>(stream_.Size() - stream_.Position(), 0); }

size_t StreamByteReader::ReadUpTo(void* buffer, size_t count) {
  // A stream may hand out fewer bytes than asked for before its end (a file
  // read interrupted by a signal); only a read of nothing is the end.
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const size_t got = stream_.Read(out + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

void StreamByteReader::ReadExact(void* buffer, size_t count, ShortDataError fail) {
  if (ReadUpTo(buffer, count) != count) RaiseShortData(fail);
}

std::optional<uint8_t> StreamByteReader::NextByte() {
  uint8_t byte = 0;
  if (stream_.Read(&byte, 1) != 1) return std::nullopt;
  return byte;
}

}  // namespace mirelo
