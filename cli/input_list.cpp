/*
 * Reads a whole list of input paths from a file or standard input, then cuts it at a single
 * separator character.
 */
#include "cli/input_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/standard_streams.h"
#include "platform/exceptions.h"

namespace mirelo::cli {

std::vector<std::string> SplitInputList(std::string_view text, bool null_separated) {
  const char separator = null_separated ? '\0' : '\n';
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(separator, at);
    if (end == std::string_view::npos) end = text.size();
    // Nothing between two separators is an empty entry: "a\n\nb" gives "a" and "b", and a
    // separator at the very end adds no path.
    if (end > at) paths.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return paths;
}

std::vector<std::string> ReadInputList(const std::string& path, bool null_separated) {
  if (path == "-") return SplitInputList(ReadToEnd(STDIN_FILENO, "the list on standard input"), null_separated);
  const std::string named = "the list " + path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception("cannot open " + named + " (" + std::strerror(errno) + ")");
  // Closes the descriptor on return and also when ReadToEnd raises; standard input is not closed
  // here.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  return SplitInputList(ReadToEnd(fd, named), null_separated);
}

}  // namespace mirelo::cli
