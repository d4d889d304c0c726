// The LZW compressor of GIF image data (GIF89a, Appendix F) with a hashed
// string table.
#pragma once

#include <array>
#include <cstdint>

#include "gif/coding/gif_encoder.h"

namespace mirelo {

// The string table: strings (a prefix string and one more pixel) mapped to
// codes, in open addressing over a power of two of slots, probed linearly.
// Where a string lands decides nothing about the codes emitted, only how fast
// they are found.
//
// Each code is held scrambled (an odd multiplier modulo 4096), and a string
// is named by its whole slot: the scrambled prefix and the pixel above the
// scrambled code. The next string's start slot is then the name XOR a spread
// of the pixel, two instructions from the slot just read, which keeps the
// chain of lookups along a string short; scrambling keeps consecutive codes
// from crowding into neighbouring slots.
//
// The codes emitted are nevertheless those of the classic layout of 8009
// slots, start slot (key XOR key >> 4) modulo 8009 with key = prefix code ×
// 256 + pixel, next slot twice the last modulo 8009: its probe sequences stay
// within one of two halves of the slots (4004 each), and when a key's half is
// full the key finds no slot and the encoder starts the table over. Only
// minimum code sizes below 7 leave room for that many entries, so the halves
// are counted only once a table holds 4004 entries.
class THashTable {
 public:
  static constexpr uint32_t kSlots = 8192;

  THashTable() { Clear(); }
  void Clear();

  // The name of a one-pixel string, and the code of a string.
  static uint32_t Literal(uint32_t pixel) { return Scramble(pixel); }
  static uint32_t CodeOf(uint32_t string) { return Unscramble(string & kCodeMask); }

  // Whether `string` followed by `pixel` is in the table: `found` is then
  // the name of that string, otherwise where an insert of it goes.
  bool Find(uint32_t string, uint32_t pixel, uint32_t& found) const {
    const uint32_t key = Key(string, pixel);
    uint32_t at = (string ^ Spread(pixel)) & (kSlots - 1);
    for (;;) {
      const uint32_t entry = slots_[at];
      if ((entry >> kCodeBits) == key) {
        found = entry;
        return true;
      }
      if (entry == kEmpty) break;
      at = (at + 1) & (kSlots - 1);
    }
    found = at;
    return false;
  }
  void Store(uint32_t slot, uint32_t string, uint32_t pixel, uint32_t code) {
    slots_[slot] = (Key(string, pixel) << kCodeBits) | Scramble(code);
  }
  // Whether the classic layout has no slot left for `string` followed by
  // `pixel`, about to be stored as entry number `entries` + 1; when it has
  // one, the string is counted as stored there.
  bool ClassicLayoutFull(uint32_t string, uint32_t pixel, uint32_t entries) {
    return entries >= kClassicHalf && ClassicHalfFull((CodeOf(string) << 8) | pixel);
  }

 private:
  static constexpr int kCodeBits = 12;
  static constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1;
  // Code 4095 scrambles to itself and is never a prefix, so no key has all
  // its 20 bits set.
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr uint32_t kClassicHalf = 4004;
  static constexpr uint32_t kScramble = 0x3A7;
  static constexpr uint32_t kUnscramble = 0x417;
  static_assert((kScramble * kUnscramble & kCodeMask) == 1, "the inverse modulo 4096");

  static uint32_t Scramble(uint32_t code) { return ((code + 1) * kScramble - 1) & kCodeMask; }
  static uint32_t Unscramble(uint32_t held) { return ((held + 1) * kUnscramble - 1) & kCodeMask; }
  // Distinct 13-bit values for the 256 pixels.
  static uint32_t Spread(uint32_t pixel) { return pixel * 0x45; }
  static uint32_t Key(uint32_t string, uint32_t pixel) { return ((string & kCodeMask) << 8) | pixel; }
  bool ClassicHalfFull(uint32_t key);

  std::array<uint32_t, kSlots> slots_;
  // Keys stored since the last Clear by the half of the classic layout their
  // probes run through; counted from the slots once a table holds 4004
  // entries.
  bool halvesCounted_ = false;
  uint32_t startAtZero_ = 0;
  uint32_t inDoublingHalf_ = 0;
  uint32_t inOtherHalf_ = 0;
};

class TLZWEncoder final : public TGIFEncoder {
 protected:
  // Packs the code, then widens the codes once the next free code no longer
  // fits, or returns to the first width after a clear code.
  void EmitCode(int code) override {
    PackCode(code);
    if (clearFlag) {
      codeWidth = initialWidth;
      clearFlag = false;
    } else {
      codeWidth.Follow(nextFreeCode);
    }
  }
  // Also empties the string table.
  void EmitClear() override;
  void EncodeAll() override;

 private:
  // Codes up to 4094 are assigned; when the next free code reaches this,
  // the table starts over.
  static constexpr uint32_t kTableLimit = 4095;

  uint32_t nextFreeCode = 0;
  THashTable stringTable;
};

}  // namespace mirelo
