/*
 * Loops over read and write until the whole transfer is done or fails.
 */
#include "cli/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/memory_budget.h"
#include "platform/exceptions.h"

namespace mirelo::cli {

std::string ReadToEnd(int fd, const std::string& what, uint64_t limit) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return text;
    if (got > 0) {
      // The text never exceeds `limit`, so the subtraction cannot wrap; adding the sizes instead
      // could overflow near UINT64_MAX.
      if (static_cast<uint64_t>(got) > limit - text.size())
        throw Exception(what + " holds more than " + ByteSizeText(limit));
      text.append(buffer, static_cast<size_t>(got));
    } else if (errno != EINTR) {
      throw Exception("cannot read " + what + " (" + std::strerror(errno) + ")");
    }
  }
}

void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& what) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part: after 4096 of 10000 bytes, the next call offers the remaining
    // 5904.
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else if (put < 0 && errno != EINTR) {
      throw Exception("cannot write " + what + " (" + std::strerror(errno) + ")");
    }
  }
}

}  // namespace mirelo::cli
