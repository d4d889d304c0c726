/*
 * Holds a GIF colour table as packed red, green, blue bytes and converts it to and from palettes,
 * bitmap colour tables and streams. The first entryCount triples of rgbEntries are in use and
 * allocated is the capacity, so code that adds entries calls Reserve first and raises entryCount
 * once the bytes are there. Edits that can break the order by use drop sortFlag, which also steers
 * FindColor. SortEntriesByUsage reorders the table and the pixels that refer to it together.
 */
#include "gif/color_map.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_item.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

constexpr int kFirstCapacity = 16;
constexpr int kCapacityStep = 32;
// Palette entry flag that keeps every entry distinct when the palette is
// realised (PC_NOCOLLAPSE).
constexpr uint8_t kNoCollapse = 4;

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
    // Held by value because the swaps may move the middle pair. Both scans stop at counts equal to
    // the pivot, so ties are swapped too: two entries with equal counts change places.
    const uint32_t pivot = pairs[static_cast<size_t>((left + right) / 2)].count;
    do {
      while (pairs[static_cast<size_t>(i)].count > pivot) ++i;
      while (pairs[static_cast<size_t>(j)].count < pivot) --j;
      if (i <= j) {
        std::swap(pairs[static_cast<size_t>(i)], pairs[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) SortPairs(pairs, left, j);
    // The left part was sorted by recursion; the loop goes on with the right part.
    left = i;
  } while (i < right);
}

}  // namespace

// Gives the bits needed to index `count` entries: 1 and 2 give 1, 3 gives 2, 256 gives 8.
int IndexBitsFor(int count) {
  if (count <= 0) return 0;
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
  // The copy is complete before any member changes, so a failed allocation leaves this map as it
  // was.
  std::unique_ptr<uint8_t[]> copy;
  if (other->allocated > 0) {
    copy = std::make_unique<uint8_t[]>(static_cast<size_t>(other->allocated) * 3);
    std::memcpy(copy.get(), other->rgbEntries.get(), static_cast<size_t>(other->allocated) * 3);
  }
  rgbEntries = std::move(copy);
  entryCount = other->entryCount;
  allocated = other->allocated;
  sortFlag = other->sortFlag;
  NotifyChanged();
}

void TGIFColorMap::Reset() {
  rgbEntries.reset();
  entryCount = 0;
  allocated = 0;
  sortFlag = false;
}

// Capacity is 16 at first, then a multiple of 32 up to kMaxColors: 17 entries get 32, 33 get 64.
// On an empty map even n = 0 allocates. The array is replaced, so pointers into it must be taken
// afterwards.
void TGIFColorMap::Reserve(int n) {
  if (n < allocated) return;
  int capacity = n <= kFirstCapacity ? kFirstCapacity : (n + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
  capacity = std::min(capacity, kMaxColors);
  auto grown = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity) * 3);
  if (entryCount > 0) std::memcpy(grown.get(), rgbEntries.get(), static_cast<size_t>(entryCount) * 3);
  rgbEntries = std::move(grown);
  allocated = capacity;
}

int TGIFColorMap::AppendColor(TColor color) {
  if (entryCount >= kMaxColors) throw GIFException(gif_texts::kColorTableOverflow);
  if (entryCount >= allocated) Reserve(entryCount + 1);
  uint8_t* entry = rgbEntries.get() + static_cast<size_t>(entryCount) * 3;
  entry[0] = GetRValue(color);
  entry[1] = GetGValue(color);
  entry[2] = GetBValue(color);
  const int index = entryCount++;
  sortFlag = false;
  NotifyChanged();
  return index;
}

int TGIFColorMap::FindColor(TColor color) const {
  const uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  auto matches = [&](int i) {
    const uint8_t* e = rgbEntries.get() + static_cast<size_t>(i) * 3;
    return e[0] == r && e[1] == g && e[2] == b;
  };
  // With duplicate colours the direction decides the answer: a sorted table yields the lowest
  // index, an unsorted one the highest, which is the latest appended.
  if (sortFlag) {
    for (int i = 0; i < entryCount; ++i)
      if (matches(i)) return i;
  } else {
    for (int i = entryCount - 1; i >= 0; --i)
      if (matches(i)) return i;
  }
  return -1;
}

int TGIFColorMap::AppendIfMissing(TColor color) {
  const int index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

void TGIFColorMap::RemoveAt(int index) {
  if (index < 0 || index >= entryCount) throw GIFException(gif_texts::kInvalidColorIndex);
  uint8_t* at = rgbEntries.get() + static_cast<size_t>(index) * 3;
  // Later entries move down by one index; RemapPixels is not called here.
  std::memmove(at, at + 3, static_cast<size_t>(entryCount - index - 1) * 3);
  --entryCount;
  sortFlag = false;
  NotifyChanged();
}

TColor TGIFColorMap::ColorAt(int index) {
  if (index < 0 || index >= entryCount) {
    ReportWarning(1, gif_texts::kInvalidColorIndex);
    if (entryCount == 0) throw GIFException(gif_texts::kColorTableEmpty);
    // An index out of range falls back to the first entry after the warning; only an empty table,
    // which has none, throws.
    index = 0;
  }
  const uint8_t* e = rgbEntries.get() + static_cast<size_t>(index) * 3;
  return RGB(e[0], e[1], e[2]);
}

template <typename Entry>
void TGIFColorMap::ImportEntries(std::span<const Entry> entries) {
  Reset();
  const int n = static_cast<int>(std::min<size_t>(entries.size(), kMaxColors));
  if (n == 0) return;
  Reserve(n);
  for (int i = 0; i < n; ++i) {
    const Entry& from = entries[static_cast<size_t>(i)];
    uint8_t* e = rgbEntries.get() + static_cast<size_t>(i) * 3;
    e[0] = from.red;
    e[1] = from.green;
    e[2] = from.blue;
  }
  entryCount = n;
  NotifyChanged();
}

void TGIFColorMap::ImportPaletteHandle(const PaletteHandle& palette) {
  if (palette == nullptr) {
    Reset();
    return;
  }
  ImportEntries<TPaletteEntry>(palette->entries);
}

void TGIFColorMap::ImportQuadTable(std::span<const TRGBQuad> table) { ImportEntries(table); }

void TGIFColorMap::ImportBitmapTable(const TBitmap& bitmap) {
  Reset();
  const auto& table = bitmap.ColorTable();
  ImportQuadTable(std::span<const TRGBQuad>(table.data(), std::min<size_t>(table.size(), kMaxColors)));
  // ImportEntries returns without notifying when the table is empty, so the change is reported
  // here as well.
  NotifyChanged();
}

PaletteHandle TGIFColorMap::MakePaletteHandle() const {
  if (entryCount == 0) return nullptr;
  std::vector<TPaletteEntry> entries(static_cast<size_t>(entryCount));
  for (int i = 0; i < entryCount; ++i) {
    const uint8_t* e = rgbEntries.get() + static_cast<size_t>(i) * 3;
    entries[static_cast<size_t>(i)] = TPaletteEntry{e[0], e[1], e[2], kNoCollapse};
  }
  return CreatePalette(std::move(entries));
}

void TGIFColorMap::ReadTable(TStream& stream, int n) {
  Reset();
  n = std::clamp(n, 0, kMaxColors);
  Reserve(n);
  GifReader(stream).ReadExact(rgbEntries.get(), static_cast<size_t>(n) * 3);
  // Set only after the read, so the map stays empty if ReadExact throws.
  entryCount = n;
}

void TGIFColorMap::WriteTable(TStream& stream) const {
  // The table is padded with black to a power of two: 5 entries take 3 bits and are written as 8,
  // or 24 bytes. An empty map still writes one black entry.
  const size_t written = size_t{1} << IndexBits();
  std::vector<uint8_t> bytes(written * 3, 0);
  if (entryCount > 0) std::memcpy(bytes.data(), rgbEntries.get(), static_cast<size_t>(entryCount) * 3);
  stream.WriteBuffer(bytes);
}

std::span<const uint8_t> TGIFColorMap::Entries() const {
  return {rgbEntries.get(), static_cast<size_t>(entryCount) * 3};
}

int TGIFColorMap::IndexBits() const { return IndexBitsFor(entryCount); }

// Puts the most used colours first and drops the unused ones. Counts 2, 0, 7 give the order 2, 0,
// 1: old index 2 maps to 0, 0 to 1 and 1 to 2, and two entries remain. Returns false only for
// fewer than two entries.
bool TGIFColorMap::SortEntriesByUsage() {
  if (entryCount < 2) return false;
  sortFlag = true;
  const int n = entryCount;
  std::vector<uint32_t> counts(static_cast<size_t>(n), 0);
  CountUsage(counts);
  std::vector<UsagePair> pairs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) pairs[static_cast<size_t>(i)] = UsagePair{counts[static_cast<size_t>(i)], i};
  SortPairs(pairs, 0, n - 1);

  bool moved = false;
  for (int p = 0; p < n; ++p) moved = moved || pairs[static_cast<size_t>(p)].index != p;
  // A table already in order leaves here, before the trimming below and without a notification.
  if (!moved) return true;

  std::vector<uint8_t> mapping(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) mapping[static_cast<size_t>(pairs[static_cast<size_t>(p)].index)] = static_cast<uint8_t>(p);
  RemapPixels(mapping);

  // The rows are rewritten in place, so they are read from a copy; otherwise an entry could be
  // overwritten before it is moved.
  std::vector<uint8_t> old(rgbEntries.get(), rgbEntries.get() + static_cast<size_t>(n) * 3);
  int kept = n;
  for (int p = 0; p < n; ++p) {
    const UsagePair& pair = pairs[static_cast<size_t>(p)];
    std::memcpy(rgbEntries.get() + static_cast<size_t>(p) * 3, old.data() + static_cast<size_t>(pair.index) * 3, 3);
    // Counts decrease, so the first zero marks the start of the unused tail.
    if (pair.count == 0 && kept == n) kept = p;
  }
  entryCount = kept;
  NotifyChanged();
  return true;
}

}  // namespace mirelo
