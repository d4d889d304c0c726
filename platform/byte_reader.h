// The checked byte reader every file format of the program is read through,
// never by casting structures onto memory. Two flavours share one interface:
// ByteReader over bytes in memory (here) and StreamByteReader over a TStream
// (stream_reader.h).
//
// Each reader is given the error of its format for data that end too soon
// (a bitmap is "invalid", a PNG ended unexpectedly, a GIF has a "Premature
// end of data"); the exact reads raise it, and a single read may name another.
// Reads that may legitimately meet the end say so in their result instead:
// ReadUpTo returns the count it got, NextByte an empty optional.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "platform/byte_order.h"

namespace mirelo {

// Raises a format's error for data that end too soon; it must throw.
using ShortDataError = void (*)();

// Calls `fail`; should it return after all, the program stops rather than
// read past the data.
[[noreturn]] inline void RaiseShortData(ShortDataError fail) {
  fail();
  std::abort();
}

// The numbers both flavours decode, each read exactly through the reader's
// ReadExact (and so raising its error when the bytes run out).
template <class Reader>
class ByteDecoding {
 public:
  uint8_t U8() {
    uint8_t b = 0;
    Self().ReadExact(&b, 1);
    return b;
  }
  uint16_t U16le() { return Load<2>(&LoadU16le); }
  uint16_t U16be() { return Load<2>(&LoadU16be); }
  uint32_t U32le() { return Load<4>(&LoadU32le); }
  uint32_t U32be() { return Load<4>(&LoadU32be); }

 private:
  Reader& Self() { return static_cast<Reader&>(*this); }
  template <size_t N, typename T>
  T Load(T (*load)(const uint8_t*)) {
    uint8_t bytes[N] = {};
    Self().ReadExact(bytes, N);
    return load(bytes);
  }
};

class ByteReader : public ByteDecoding<ByteReader> {
 public:
  ByteReader(std::span<const uint8_t> data, ShortDataError fail) : data_(data), fail_(fail) {}

  size_t Position() const { return pos_; }
  size_t Size() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ == data_.size(); }
  bool Has(size_t n) const { return n <= Remaining(); }

  // Copies up to `count` bytes and returns how many there were.
  size_t ReadUpTo(void* buffer, size_t count) {
    const size_t n = count < Remaining() ? count : Remaining();
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  // Copies exactly `count` bytes, or raises the reader's error (or `fail`)
  // and reads nothing.
  void ReadExact(void* buffer, size_t count) { ReadExact(buffer, count, fail_); }
  void ReadExact(void* buffer, size_t count, ShortDataError fail) {
    if (!Has(count)) RaiseShortData(fail);
    ReadUpTo(buffer, count);
  }
  // The next byte, or nothing at the end.
  std::optional<uint8_t> NextByte() {
    if (AtEnd()) return std::nullopt;
    return data_[pos_++];
  }
  uint8_t U8() {
    if (AtEnd()) RaiseShortData(fail_);
    return data_[pos_++];
  }
  using ByteDecoding::U16be;
  using ByteDecoding::U16le;
  using ByteDecoding::U32be;
  using ByteDecoding::U32le;
  // The next `count` bytes in place.
  std::span<const uint8_t> Take(size_t count) {
    if (!Has(count)) RaiseShortData(fail_);
    const auto part = data_.subspan(pos_, count);
    pos_ += count;
    return part;
  }
  void Skip(size_t count) {
    if (!Has(count)) RaiseShortData(fail_);
    pos_ += count;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  ShortDataError fail_;
};

}  // namespace mirelo
