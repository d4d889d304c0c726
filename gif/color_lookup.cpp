/*
 * Finds palette indices for true colours. The fixed lookups only hand their entry count to the
 * base class, while TFastColorLookup copies up to 256 entries, seeds a cache with them and lets
 * Search fill further slots by a linear scan.
 */
#include "gif/color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace mirelo {

TNetscapeColorLookup::TNetscapeColorLookup(const PaletteHandle&) : TColorLookup(216) {}

TGrayScaleLookup::TGrayScaleLookup(const PaletteHandle&) : TColorLookup(256) {}

TMonochromeLookup::TMonochromeLookup(const PaletteHandle&) : TColorLookup(2) {}

namespace {
int EntryCount(const PaletteHandle& palette) {
  return palette == nullptr ? 0 : static_cast<int>(std::min<size_t>(palette->Count(), 256));
}
}  // namespace

TFastColorLookup::TFastColorLookup(const PaletteHandle& palette)
    : TColorLookup(EntryCount(palette)), cache_(32768, kEmpty) {
  for (int i = 0; i < colors_; ++i) {
    const TPaletteEntry& entry = palette->entries[static_cast<size_t>(i)];
    entries_[static_cast<size_t>(i)] = entry;
    uint16_t& slot = cache_[Key(entry.red, entry.green, entry.blue)];
    // Of entries that share a key, the lowest index keeps the slot.
    if (slot == kEmpty) slot = static_cast<uint16_t>(i);
  }
}

unsigned TFastColorLookup::Search(unsigned key, uint8_t red, uint8_t green, uint8_t blue) {
  // Lies above the largest possible score, 3 × 255 = 765, so the first entry always replaces it;
  // the strict comparison then keeps the lowest index on ties.
  int best_score = 0x30000;
  unsigned best = 0;
  for (int i = 0; i < colors_; ++i) {
    const TPaletteEntry& entry = entries_[static_cast<size_t>(i)];
    const int score = std::abs(red - entry.red) + std::abs(green - entry.green) + std::abs(blue - entry.blue);
    if (score < best_score) {
      best_score = score;
      best = static_cast<unsigned>(i);
    }
  }
  cache_[key] = static_cast<uint16_t>(best);
  return best;
}

}  // namespace mirelo
