#include "gif/lzw_encoder.h"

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

void TLZWEncoder::EmitCode(int code) {
  PackCode(code);
  if (clearFlag) {
    codeWidth = initialWidth;
    maxCode = (1 << initialWidth) - 1;
    clearFlag = false;
  } else if (nextFreeCode > maxCode) {
    ++codeWidth;
    // At 12 bits the limit is put out of reach: the width never grows
    // further, the table starts over instead.
    maxCode = codeWidth == kMaxCodeWidth ? (1 << kMaxCodeWidth) : (1 << codeWidth) - 1;
  }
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
      EmitCode(static_cast<int>(prefix));
      prefix = pixel;
      // The probe sequence only runs out of empty slots on contrived data;
      // starting the table over then keeps encoder and decoder in step.
      if (nextFreeCode < kTableLimit && slot != THashTable::kSlots) {
        stringTable.Store(slot, key, nextFreeCode);
        ++nextFreeCode;
      } else {
        EmitClear();
      }
    }
  } while (NextSpan(span, count));
  EmitCode(static_cast<int>(prefix));
}

}  // namespace mirelo
