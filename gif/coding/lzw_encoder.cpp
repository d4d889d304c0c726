#include "gif/coding/lzw_encoder.h"

#include <cstring>

namespace mirelo {

namespace {

// The classic layout: its slot count, and the half of its slots that
// doubling modulo 8009 reaches from slot 1 (2 has order 4004 modulo 8009, so
// the other 4004 non-zero slots form the second half). Slot 0 leads into the
// first half: the slot after 0 is 8008, which doubling reaches.
constexpr uint32_t kClassicSlots = 8009;
constexpr size_t kClassicWords = (kClassicSlots + 63) / 64;

constexpr std::array<uint64_t, kClassicWords> DoublingHalf() {
  std::array<uint64_t, kClassicWords> bits{};
  uint32_t slot = 1;
  do {
    bits[slot / 64] |= uint64_t{1} << (slot % 64);
    slot = 2 * slot % kClassicSlots;
  } while (slot != 1);
  return bits;
}
constexpr std::array<uint64_t, kClassicWords> kDoublingHalf = DoublingHalf();

enum class ClassicHalf { kStartsAtZero, kDoubling, kOther };

ClassicHalf HalfOf(uint32_t key) {
  const uint32_t start = (key ^ (key >> 4)) % kClassicSlots;
  if (start == 0) return ClassicHalf::kStartsAtZero;
  return (kDoublingHalf[start / 64] >> (start % 64)) & 1 ? ClassicHalf::kDoubling : ClassicHalf::kOther;
}

}  // namespace

void THashTable::Clear() {
  std::memset(slots_.data(), 0xFF, sizeof slots_);
  halvesCounted_ = false;
}

bool THashTable::ClassicHalfFull(uint32_t key) {
  auto count = [this](uint32_t stored) {
    switch (HalfOf(stored)) {
      case ClassicHalf::kStartsAtZero: ++startAtZero_; break;
      case ClassicHalf::kDoubling: ++inDoublingHalf_; break;
      case ClassicHalf::kOther: ++inOtherHalf_; break;
    }
  };
  if (!halvesCounted_) {
    startAtZero_ = inDoublingHalf_ = inOtherHalf_ = 0;
    for (uint32_t entry : slots_)
      if (entry != kEmpty) count((CodeOf(entry >> kCodeBits >> 8) << 8) | ((entry >> kCodeBits) & 0xFF));
    halvesCounted_ = true;
  }
  // The first key that starts at slot 0 takes it; later ones go on into the
  // doubling half.
  const uint32_t doubling_used = inDoublingHalf_ + (startAtZero_ > 0 ? startAtZero_ - 1 : 0);
  bool full = false;
  switch (HalfOf(key)) {
    case ClassicHalf::kStartsAtZero: full = startAtZero_ > 0 && doubling_used == kClassicHalf; break;
    case ClassicHalf::kDoubling: full = doubling_used == kClassicHalf; break;
    case ClassicHalf::kOther: full = inOtherHalf_ == kClassicHalf; break;
  }
  if (!full) count(key);
  return full;
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  stringTable.Clear();
  nextFreeCode = static_cast<uint32_t>(firstFreeCode);
}

void TLZWEncoder::EncodeAll() {
  const uint8_t* span = nullptr;
  size_t count = 0;
  if (!NextSpan(span, count)) return;
  EmitClear();
  const auto limit = static_cast<uint32_t>(colorLimit);
  if (span[0] >= limit) ColorNotInTable();
  uint32_t prefix = THashTable::Literal(span[0]);
  ++span;
  --count;

  // The loop keeps the packing state in locals: byte stores could otherwise
  // alias every member and force them to be reloaded after each byte.
  TCodePacker bits = packer;
  TCodeWidth width = codeWidth;
  uint32_t next_free = nextFreeCode;
  const auto first_free = static_cast<uint32_t>(firstFreeCode);
  const auto clear_code = static_cast<uint32_t>(clearCode);
  const TCodeWidth first_width = initialWidth;
  uint8_t* out = StagedEnd();
  uint8_t* const out_limit = StagedLimit();

  do {
    for (const uint8_t *at = span, *end = span + count; at < end; ++at) {
      const uint32_t pixel = *at;
      if (pixel >= limit) ColorNotInTable();
      uint32_t slot = 0;
      if (stringTable.Find(prefix, pixel, slot)) {
        prefix = slot;
        continue;
      }
      out = bits.Put(THashTable::CodeOf(prefix), width.bits, out);
      width.Follow(next_free);
      if (next_free < kTableLimit && !stringTable.ClassicLayoutFull(prefix, pixel, next_free - first_free)) {
        stringTable.Store(slot, prefix, pixel, next_free);
        ++next_free;
      } else {
        out = bits.Put(clear_code, width.bits, out);
        width = first_width;
        stringTable.Clear();
        next_free = first_free;
      }
      prefix = THashTable::Literal(pixel);
      if (out >= out_limit) {
        Stage(out);
        out = StagedEnd();
      }
    }
  } while (NextSpan(span, count));

  packer = bits;
  codeWidth = width;
  nextFreeCode = next_free;
  Stage(out);
  EmitCode(static_cast<int>(THashTable::CodeOf(prefix)));
}

}  // namespace mirelo
