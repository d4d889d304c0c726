// Whole reads and writes of a descriptor: a --files-from list or a picture
// on standard input, a picture to standard output. Both retry after a
// signal and after a short count; each raises Exception with `what` and the
// system's reason when the descriptor fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mirelo::cli {

// Reads at most `limit` bytes: more raises Exception ("… holds more than
// …"), so that an endless stream cannot take all the memory.
std::string ReadToEnd(int fd, const std::string& what, uint64_t limit = UINT64_MAX);
void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& what);

}  // namespace mirelo::cli
