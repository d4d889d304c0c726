// The LZW compressor of GIF image data (GIF89a, Appendix F) with a hashed
// string table.
#pragma once

#include <array>
#include <cstdint>

#include "gif/coding/gif_encoder.h"

namespace mirelo {

// The string table: (prefix code, pixel) keys mapped to codes, in open
// addressing over a prime number of slots. Where a key lands decides
// nothing about the codes emitted, only how fast they are found.
class THashTable {
 public:
  static constexpr uint32_t kSlots = 8009;

  THashTable() { Clear(); }
  void Clear();
  // The code of the key, or -1.
  int Lookup(uint32_t key) const;
  // Stores the key in the first empty slot of its probe sequence; false
  // when that sequence has no empty slot left.
  bool Insert(uint32_t key, int code);

  // Lookup and, on a miss, the slot an insert of the key would take (or
  // kSlots when there is none), in one walk of the probe sequence.
  int Find(uint32_t key, uint32_t& empty_slot) const {
    uint32_t slot = StartSlot(key);
    // Most lookups end at the first slot.
    const uint32_t first = slots_[slot];
    if ((first >> kCodeBits) == key) return static_cast<int>(first & kCodeMask);
    if ((first >> kCodeBits) == kEmptyKey) {
      empty_slot = slot;
      return -1;
    }
    slot = NextSlot(slot);
    for (uint32_t probes = 1; probes < kSlots; ++probes) {
      const uint32_t entry = slots_[slot];
      if ((entry >> kCodeBits) == kEmptyKey) {
        empty_slot = slot;
        return -1;
      }
      if ((entry >> kCodeBits) == key) return static_cast<int>(entry & kCodeMask);
      slot = NextSlot(slot);
    }
    empty_slot = kSlots;
    return -1;
  }
  void Store(uint32_t slot, uint32_t key, int code) {
    slots_[slot] = (key << kCodeBits) | (static_cast<uint32_t>(code) & kCodeMask);
  }

 private:
  static constexpr int kCodeBits = 12;
  static constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1;
  // A slot is empty when its key bits are all ones; no key reaches that
  // value (prefix codes stay below 4095).
  static constexpr uint32_t kEmptyKey = 0xFFFFFu;
  static constexpr int kReciprocalShift = 36;
  static constexpr uint64_t kSlotsReciprocal = ((uint64_t{1} << kReciprocalShift) + kSlots - 1) / kSlots;

  // (key XOR key >> 4) modulo kSlots. Keys have at most 20 bits, for which
  // this multiply-and-shift gives the exact quotient.
  static uint32_t StartSlot(uint32_t key) {
    const uint32_t mixed = key ^ (key >> 4);
    const auto quotient = static_cast<uint32_t>((uint64_t{mixed} * kSlotsReciprocal) >> kReciprocalShift);
    return mixed - quotient * kSlots;
  }
  // Doubling modulo the table size.
  static uint32_t NextSlot(uint32_t slot) {
    if (slot == 0) return kSlots - 1;
    const uint32_t doubled = 2 * slot;
    return doubled >= kSlots ? doubled - kSlots : doubled;
  }

  std::array<uint32_t, kSlots> slots_;
};

class TLZWEncoder final : public TGIFEncoder {
 protected:
  // Packs the code, then widens the codes once the next free code no longer
  // fits (never beyond 12 bits), or returns to the first width after a
  // clear code.
  void EmitCode(int code) override {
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
  // Also empties the string table.
  void EmitClear() override;
  void EncodeAll() override;

 private:
  // Codes up to 4094 are assigned; when the next free code reaches this,
  // the table starts over.
  static constexpr int kTableLimit = 4095;
  static constexpr size_t kStagedBytes = 8192;

  int nextFreeCode = 0;
  THashTable stringTable;
};

}  // namespace mirelo
