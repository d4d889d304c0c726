#include "png/crc.h"

#include <array>

namespace mirelo {

namespace {

// Eight tables for slicing-by-8: table 0 is the classic byte table, table k
// advances a byte through k further zero bytes. Image data runs to tens of
// megabytes, so the CRC works on eight bytes per step.
struct CrcTables {
  std::array<std::array<uint32_t, 256>, 8> t{};

  CrcTables() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
      for (size_t k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFFu];
  }
};

const CrcTables& Tables() {
  // A function-local static is initialised exactly once, even when several
  // converter threads reach it together.
  static const CrcTables tables;
  return tables;
}

}  // namespace

uint32_t UpdateCrc(uint32_t reg, std::span<const uint8_t> bytes) {
  const auto& t = Tables().t;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  while (n >= 8) {
    const uint32_t lo = reg ^ (static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
    reg = t[7][lo & 0xFFu] ^ t[6][(lo >> 8) & 0xFFu] ^ t[5][(lo >> 16) & 0xFFu] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
          t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) reg = t[0][(reg ^ *p++) & 0xFFu] ^ (reg >> 8);
  return reg;
}

uint32_t ChunkCrc(std::span<const uint8_t, 4> type, std::span<const uint8_t> data) {
  return ~UpdateCrc(UpdateCrc(kCrcStart, type), data);
}

}  // namespace mirelo
