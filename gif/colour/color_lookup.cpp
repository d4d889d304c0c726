/*
 * Builds the lookups and does the slow part of the nearest-colour search. The TFastColorLookup
 * constructor seeds cache_ with the palette's own colours; MapColor reads it, and on a miss Search
 * scans the entries and stores its answer, so no key is searched twice.
 */
#include "gif/colour/color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace mirelo {

TNetscapeColorLookup::TNetscapeColorLookup(const PaletteHandle&) : TColorLookup(216) {}

TGrayScaleLookup::TGrayScaleLookup(const PaletteHandle&) : TColorLookup(256) {}

TMonochromeLookup::TMonochromeLookup(const PaletteHandle&) : TColorLookup(2) {}

namespace {
TColorTable LookupEntries(const PaletteHandle& palette) {
  return palette == nullptr ? TColorTable{} : FirstEntries(palette->entries, kMaxColorTableEntries);
}
}  // namespace

TFastColorLookup::TFastColorLookup(const PaletteHandle& palette)
    : TColorLookup(0), entries_(LookupEntries(palette)), cache_(32768, kEmpty) {
  // Set here because the base class is constructed before entries_ exists.
  colors_ = static_cast<int>(entries_.size());
  for (int i = 0; i < colors_; ++i) {
    const TRGBQuad& entry = entries_[static_cast<size_t>(i)];
    uint16_t& slot = cache_[Key(entry.red, entry.green, entry.blue)];
    // Reds 8 and 15 with no green or blue share key 1; the entry with the lower index keeps the
    // slot.
    if (slot == kEmpty) slot = static_cast<uint16_t>(i);
  }
}

unsigned TFastColorLookup::Search(unsigned key, uint8_t red, uint8_t green, uint8_t blue) {
  // Exceeds the largest possible score, 3 × 255 = 765.
  int best_score = 0x30000;
  unsigned best = 0;
  for (int i = 0; i < colors_; ++i) {
    const TRGBQuad& entry = entries_[static_cast<size_t>(i)];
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
