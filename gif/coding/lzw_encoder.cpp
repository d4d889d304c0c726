#include "gif/coding/lzw_encoder.h"

#include <cstring>

namespace mirelo {

void THashTable::Clear() { std::memset(slots_.data(), 0xFF, sizeof slots_); }

int THashTable::Lookup(uint32_t key) const {
  uint32_t unused = 0;
  return Find(key, unused);
}

bool THashTable::Insert(uint32_t key, int code) {
  uint32_t slot = 0;
  if (Find(key, slot) >= 0 || slot == kSlots) return false;
  Store(slot, key, code);
  return true;
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  stringTable.Clear();
  nextFreeCode = clearCode + 2;
}

void TLZWEncoder::EncodeAll() {
  const uint8_t* span = nullptr;
  size_t count = 0;
  if (!NextSpan(span, count)) return;
  EmitClear();
  const uint32_t limit = static_cast<uint32_t>(colorLimit);
  if (span[0] >= limit) ColorNotInTable();
  uint32_t prefix = span[0];
  ++span;
  --count;

  // The loop keeps the packing state in locals and collects its bytes in a
  // local buffer: byte stores through the writer could otherwise alias every
  // member and force them to be reloaded after each byte.
  uint32_t bits = accumulator;
  int bit_count = bitCount;
  int width = codeWidth;
  int max_code = maxCode;
  int next_free = nextFreeCode;
  const int clear_code = clearCode;
  const int first_width = initialWidth;
  uint8_t staged[kStagedBytes];
  size_t staged_count = 0;
  // Packs a code least significant bit first; codes always fit their width,
  // so no stale bits sit above the valid ones.
  auto put = [&](uint32_t code) {
    bits |= code << bit_count;
    bit_count += width;
    while (bit_count >= 8) {
      staged[staged_count++] = static_cast<uint8_t>(bits);
      bits >>= 8;
      bit_count -= 8;
    }
    if (staged_count > kStagedBytes - 4) {
      writer->Write(staged, staged_count);
      staged_count = 0;
    }
  };

  do {
    for (const uint8_t* end = span + count; span < end; ++span) {
      const uint32_t pixel = *span;
      if (pixel >= limit) ColorNotInTable();
      const uint32_t key = (prefix << 8) | pixel;
      uint32_t slot = 0;
      const int code = stringTable.Find(key, slot);
      if (code >= 0) {
        prefix = static_cast<uint32_t>(code);
        continue;
      }
      put(prefix);
      if (next_free > max_code) {
        ++width;
        // At 12 bits the limit is put out of reach: the width never grows
        // further, the table starts over instead.
        max_code = width == kMaxCodeWidth ? (1 << kMaxCodeWidth) : (1 << width) - 1;
      }
      prefix = pixel;
      // The probe sequence only runs out of empty slots on contrived data;
      // starting the table over then keeps encoder and decoder in step.
      if (next_free < kTableLimit && slot != THashTable::kSlots) {
        stringTable.Store(slot, key, next_free);
        ++next_free;
      } else {
        put(static_cast<uint32_t>(clear_code));
        width = first_width;
        max_code = (1 << first_width) - 1;
        stringTable.Clear();
        next_free = clear_code + 2;
      }
    }
  } while (NextSpan(span, count));

  writer->Write(staged, staged_count);
  accumulator = bits;
  bitCount = bit_count;
  codeWidth = width;
  maxCode = max_code;
  nextFreeCode = next_free;
  EmitCode(static_cast<int>(prefix));
}

}  // namespace mirelo
