// A PNG file that loads but raises while it is drawn: its pixels index a
// palette entry that the one-entry palette does not have, which only drawing
// looks at.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/png/png_test_support.h"

namespace mirelo::testing {

inline void WriteUndrawablePng(const std::string& path) {
  const std::vector<uint8_t> rows = {
      0, 0, 5,  // filter none, indices 0 and 5
      0, 5, 0,
  };
  const PngFile file = PngFile()
                           .Header(2, 2, 8, 3)          // 8-bit palette indices
                           .Chunk("PLTE", {255, 0, 0})  // one entry
                           .Chunk("tRNS", {0, 128})     // alpha of entries 0 and 1
                           .Rows(rows)
                           .End();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
}

// The error drawing that file raises.
inline constexpr const char* kUndrawablePngError = "There is no such palette entry.";

}  // namespace mirelo::testing
