// The code stream of GIF image data (GIF89a, Appendix F) as both directions
// see it: variable-width codes of at most 12 bits, packed least significant
// bit first, whose width grows with the string table. The encoders pack with
// TCodePacker, the decoder reads with TCodeReader, and both follow the table
// with TCodeWidth.
#pragma once

#include <cstdint>

#include "platform/byte_order.h"

namespace mirelo {

inline constexpr int kMaxCodeWidth = 12;
// Codes 0 … 4095: the most a 12-bit code names.
inline constexpr uint32_t kCodeTableSize = 1u << kMaxCodeWidth;

// The width of the next code and the table size at which it grows: once the
// table holds 2^width entries the codes need one bit more, up to 12 bits; a
// full table of 12-bit codes stays at 12 bits.
struct TCodeWidth {
  int bits = 0;
  uint32_t limit = 0;  // 2^bits

  // The first width after a clear code.
  static constexpr TCodeWidth Initial(int min_code_size) { return {min_code_size + 1, 2u << min_code_size}; }
  void Widen() {
    ++bits;
    limit <<= 1;
  }
  // The table now holds `table_size` entries (the next free code).
  void Follow(uint32_t table_size) {
    if (table_size >= limit && bits < kMaxCodeWidth) Widen();
  }
};

// Packs codes least significant bit first into whole bytes. Put stores four
// bytes at `out` whatever it completes, so the buffer needs kSlack bytes
// beyond the last byte completed.
class TCodePacker {
 public:
  static constexpr size_t kSlack = 4;

  // Adds a code of `width` bits (it fits them) and returns the end of the
  // bytes completed so far.
  uint8_t* Put(uint32_t code, int width, uint8_t* out) {
    bits_ |= code << count_;
    count_ += width;
    StoreU32le(out, bits_);
    const int whole = count_ >> 3;
    bits_ >>= 8 * whole;
    count_ &= 7;
    return out + whole;
  }
  // Completes the last byte with zero bits.
  uint8_t* Finish(uint8_t* out) {
    if (count_ > 0) *out++ = static_cast<uint8_t>(bits_);
    bits_ = 0;
    count_ = 0;
    return out;
  }

 private:
  // Fewer than 8 bits wait here between codes.
  uint32_t bits_ = 0;
  int count_ = 0;
};

// Takes codes least significant bit first from a window of bytes whose bits
// `pos` up to `end` are unread. Take needs the code's bits to be there and
// four readable bytes from the one holding bit `pos`.
struct TCodeReader {
  uint32_t pos = 0;
  uint32_t end = 0;

  bool HasMoreThan(int bits) const { return end - pos > static_cast<uint32_t>(bits); }
  int Take(const uint8_t* window, int bits) {
    const uint32_t value = LoadU32le(window + pos / 8) >> (pos % 8);
    pos += static_cast<uint32_t>(bits);
    return static_cast<int>(value & ((1u << bits) - 1));
  }
};

}  // namespace mirelo
