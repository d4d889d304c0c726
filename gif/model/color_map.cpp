/*
 * Keeps the part of a GIF colour table that does not depend on its owner: growth, search, import,
 * stream transfer and the sort by use. Colours live in rgbEntries, allocated tracks the reserved
 * storage, and sortFlag decides the direction of a search. The sort obtains pixel counts from the
 * derived class, orders the entries, has the derived class rewrite its pixels and only then
 * replaces the table. Appending, removing and assigning end in NotifyChanged, which lets the owner
 * drop a palette made from the old colours.
 */
#include "gif/model/color_map.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "gif/base/gif_exception.h"
#include "gif/model/gif_item.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

constexpr int kFirstCapacity = 16;
constexpr int kCapacityStep = 32;

// The index is the entry's place before the sort; it travels with the count through the swaps, and
// the pixel mapping is built from it.
struct UsagePair {
  uint32_t count;
  int index;
};

// Orders by decreasing count. The exact partitioning matters: entries of
// equal use end in the order this procedure leaves them, which decides the
// order of the written table.
void SortPairs(std::vector<UsagePair>& pairs, int left, int right) {
  int i = 0;
  do {
    i = left;
    int j = right;
    // Copied by value, because the swaps below may move the pivot's pair.
    const uint32_t pivot = pairs[static_cast<size_t>((left + right) / 2)].count;
    do {
      while (pairs[static_cast<size_t>(i)].count > pivot) ++i;
      while (pairs[static_cast<size_t>(j)].count < pivot) --j;
      // Equal counts are swapped too: {2, 5, 5} has pivot 5, swaps places 0 and 2, then place 1
      // with itself, and leaves the old indices as 2, 1, 0.
      if (i <= j) {
        std::swap(pairs[static_cast<size_t>(i)], pairs[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The left part recurses; the right part is taken by the next turn of the outer loop.
    if (left < j) SortPairs(pairs, left, j);
    left = i;
  } while (i < right);
}

}  // namespace

int IndexBitsFor(int count) {
  if (count <= 0) return 0;
  // One entry still needs one bit; 5 entries give 3 bits and 256 give 8.
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

bool SamePaletteColors(const PaletteHandle& a, const PaletteHandle& b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->Count() != b->Count()) return false;
  for (size_t i = 0; i < a->Count(); ++i)
    if (a->entries[i].ToColor() != b->entries[i].ToColor()) return false;
  return true;
}

void TGIFColorMap::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TGIFColorMap*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  // The copy is completed before any member changes, so a failed allocation leaves this map as it
  // was.
  TColorTable copy;
  copy.reserve(static_cast<size_t>(other->allocated));
  copy.assign(other->rgbEntries.begin(), other->rgbEntries.end());
  rgbEntries = std::move(copy);
  allocated = other->allocated;
  sortFlag = other->sortFlag;
  NotifyChanged();
}

void TGIFColorMap::Reset() {
  rgbEntries = TColorTable{};
  allocated = 0;
  sortFlag = false;
}

void TGIFColorMap::Reserve(int n) {
  if (n < allocated) return;
  // 17 entries round up to 32 and 33 to 64; anything above 256 is cut back to 256.
  int capacity = n <= kFirstCapacity ? kFirstCapacity : (n + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
  capacity = std::min(capacity, kMaxColors);
  rgbEntries.reserve(static_cast<size_t>(capacity));
  allocated = capacity;
}

int TGIFColorMap::AppendColor(TColor color) {
  const int index = EntryCount();
  if (index >= kMaxColors) throw GIFException(gif_texts::kColorTableOverflow);
  if (index >= allocated) Reserve(index + 1);
  rgbEntries.push_back(TRGBQuad::FromColor(color));
  sortFlag = false;
  NotifyChanged();
  return index;
}

int TGIFColorMap::FindColor(TColor color) const {
  const TRGBQuad wanted = TRGBQuad::FromColor(color);
  const int count = EntryCount();
  // For the entries red, blue, red a search for red gives 0 with the flag set and 2 without it.
  if (sortFlag) {
    for (int i = 0; i < count; ++i)
      if (rgbEntries[static_cast<size_t>(i)] == wanted) return i;
  } else {
    for (int i = count - 1; i >= 0; --i)
      if (rgbEntries[static_cast<size_t>(i)] == wanted) return i;
  }
  return -1;
}

// A colour already present leaves the table and its sort flag untouched, so a full table raises
// only for a new colour.
int TGIFColorMap::AppendIfMissing(TColor color) {
  const int index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

// Later entries move down by one index; pixels that refer to them are not rewritten here.
void TGIFColorMap::RemoveAt(int index) {
  if (index < 0 || index >= EntryCount()) throw GIFException(gif_texts::kInvalidColorIndex);
  rgbEntries.erase(rgbEntries.begin() + index);
  sortFlag = false;
  NotifyChanged();
}

TColor TGIFColorMap::ColorAt(int index) {
  if (index < 0 || index >= EntryCount()) {
    ReportWarning(1, gif_texts::kInvalidColorIndex);
    if (rgbEntries.empty()) throw GIFException(gif_texts::kColorTableEmpty);
    index = 0;
  }
  return rgbEntries[static_cast<size_t>(index)].ToColor();
}

// The span must not view this map's own entries, since Reset drops them before they are copied.
void TGIFColorMap::ImportQuadTable(std::span<const TRGBQuad> table) {
  Reset();
  const size_t n = std::min<size_t>(table.size(), kMaxColors);
  if (n == 0) return;
  Reserve(static_cast<int>(n));
  // Only the colours: whatever a caller keeps in the fourth byte stays out.
  for (size_t i = 0; i < n; ++i) rgbEntries.push_back(TRGBQuad::FromColor(table[i].ToColor()));
  NotifyChanged();
}

void TGIFColorMap::ImportPaletteHandle(const PaletteHandle& palette) {
  if (palette == nullptr) {
    Reset();
    return;
  }
  ImportQuadTable(palette->entries);
}

void TGIFColorMap::ImportBitmapTable(const TBitmap& bitmap) {
  Reset();
  ImportQuadTable(bitmap.ColorTable());
  NotifyChanged();
}

PaletteHandle TGIFColorMap::MakePaletteHandle() const {
  if (rgbEntries.empty()) return nullptr;
  return CreatePalette(rgbEntries, PC_NOCOLLAPSE);
}

void TGIFColorMap::ReadTable(TStream& stream, int n) {
  Reset();
  n = std::clamp(n, 0, kMaxColors);
  Reserve(n);
  // GIF, Color Table: red, green and blue bytes per entry.
  std::array<uint8_t, kMaxColors * 3> bytes{};
  GifReader(stream).ReadExact(bytes.data(), static_cast<size_t>(n) * 3);
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = bytes.data() + 3 * i;
    rgbEntries.push_back(TRGBQuad::FromRGB(e[0], e[1], e[2]));
  }
}

void TGIFColorMap::WriteTable(TStream& stream) const {
  // 5 entries need 3 bits, so 8 entries or 24 bytes go out, the last 9 of them zero.
  const size_t written = size_t{1} << IndexBits();
  std::vector<uint8_t> bytes(written * 3, 0);
  for (size_t i = 0; i < rgbEntries.size(); ++i) {
    bytes[3 * i] = rgbEntries[i].red;
    bytes[3 * i + 1] = rgbEntries[i].green;
    bytes[3 * i + 2] = rgbEntries[i].blue;
  }
  stream.WriteBuffer(bytes);
}

int TGIFColorMap::IndexBits() const { return IndexBitsFor(EntryCount()); }

bool TGIFColorMap::SortEntriesByUsage() {
  const int n = EntryCount();
  if (n < 2) return false;
  sortFlag = true;
  std::vector<uint32_t> counts(static_cast<size_t>(n), 0);
  CountUsage(counts);
  std::vector<UsagePair> pairs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) pairs[static_cast<size_t>(i)] = UsagePair{counts[static_cast<size_t>(i)], i};
  SortPairs(pairs, 0, n - 1);

  bool moved = false;
  for (int p = 0; p < n; ++p) moved = moved || pairs[static_cast<size_t>(p)].index != p;
  if (!moved) return true;

  // Maps old index to new: counts {2, 5, 0} order the old indices as 1, 0, 2, which gives the
  // mapping {1, 0, 2}.
  std::vector<uint8_t> mapping(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p)
    mapping[static_cast<size_t>(pairs[static_cast<size_t>(p)].index)] = static_cast<uint8_t>(p);
  // Must run while the table still has all n entries, because setting a transparent index checks
  // it against the entry count.
  RemapPixels(mapping);

  // The entries in their new order, up to the first one no pixel uses.
  const TColorTable old = rgbEntries;
  rgbEntries.clear();
  for (const UsagePair& pair : pairs) {
    // Counts decrease, so nothing after the first zero is in use either.
    if (pair.count == 0) break;
    rgbEntries.push_back(old[static_cast<size_t>(pair.index)]);
  }
  NotifyChanged();
  return true;
}

}  // namespace mirelo
