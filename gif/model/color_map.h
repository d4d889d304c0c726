// GIF colour tables: the header's global table and each frame's local table.
// An ordered list of at most 256 colours with a sort flag, kept in the
// program's colour table (platform/color_table.h); the map adds the growth
// steps, search order and sort by use of the GIF codec.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/graphic.h"
#include "platform/palette.h"

namespace mirelo {

class TGIFHeader;
class TGIFSubImage;
class TStream;

class TGIFColorMap : public TPersistent {
 public:
  static constexpr int kMaxColors = 256;

  TGIFColorMap() = default;
  ~TGIFColorMap() override = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;
  const char* ClassName() const override { return "TGIFColorMap"; }

  // Copies another colour map (entries, count, capacity and sort flag), then
  // notifies; any other source cannot be assigned.
  void Assign(TPersistent* source) override;

  virtual void ReportWarning(int severity, const std::string& message) = 0;
  // Fills counts[i] with the number of pixels using entry i (counts has
  // EntryCount() elements).
  virtual void CountUsage(std::span<uint32_t> counts) = 0;
  // Rewrites every pixel (and transparent index) p below EntryCount() to
  // mapping[p].
  virtual void RemapPixels(std::span<const uint8_t> mapping) = 0;
  // Reorders the table by decreasing use; true when it sorted.
  virtual bool SortByUsage() = 0;
  // Tells the owner that the table changed (its display palette is stale).
  virtual void NotifyChanged() = 0;

  // Empties the table and frees its storage, without notifying.
  void Reset();
  // Makes room for n entries: 16 at first, then multiples of 32, at most 256.
  void Reserve(int n);
  // Appends a colour and returns its index; a 257th raises "Color table
  // overflow". Clears the sort flag.
  int AppendColor(TColor color);
  // Exact match; searches upward (lowest index wins) when the table is
  // sorted, else downward (highest index wins). -1 when absent.
  int FindColor(TColor color) const;
  int AppendIfMissing(TColor color);
  void RemoveAt(int index);
  // The entry as a colour; a bad index warns and reads entry 0 instead.
  TColor ColorAt(int index);

  // Replaces the table with the first 256 colours of the palette or table.
  void ImportPaletteHandle(const PaletteHandle& palette);
  void ImportQuadTable(std::span<const TRGBQuad> table);
  // The colour table of a paletted bitmap.
  void ImportBitmapTable(const TBitmap& bitmap);
  // A palette with one entry per colour, realised without collapsing
  // entries; null for an empty table.
  PaletteHandle MakePaletteHandle() const;
  // Replaces the table with n entries read from the stream.
  void ReadTable(TStream& stream, int n);
  // Writes the entries followed by zero entries up to 2^IndexBits().
  void WriteTable(TStream& stream) const;

  int EntryCount() const { return static_cast<int>(rgbEntries.size()); }
  int Allocated() const { return allocated; }
  bool SortFlag() const { return sortFlag; }
  void SetSortFlag(bool value) { sortFlag = value; }
  const TColorTable& Table() const { return rgbEntries; }

  // Bits per colour index: 0 for an empty table, else the smallest b >= 1
  // with 2^b >= EntryCount().
  int IndexBits() const;
  int ColorResolution() const { return IndexBits() - 1; }

 protected:
  // The sort shared by both kinds of table.
  bool SortEntriesByUsage();

 private:
  // The entries; their number is the entry count. Storage is reserved in
  // the map's own steps (`allocated` entries).
  TColorTable rgbEntries;
  int allocated = 0;
  bool sortFlag = false;
};

// Bits per colour index for a table of `count` entries.
int IndexBitsFor(int count);

// Whether two palettes hold the same colours in the same order (flags
// aside); null only matches null. A cached bitmap made with other colours
// must be made again.
bool SamePaletteColors(const PaletteHandle& a, const PaletteHandle& b);

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* owner_header) : ownerHeader(owner_header) {}
  ~TGIFGlobalColorMap() override;
  const char* ClassName() const override { return "TGIFGlobalColorMap"; }

  void ReportWarning(int severity, const std::string& message) override;
  // Counts and remaps the pixels of every frame that draws with this table.
  void CountUsage(std::span<uint32_t> counts) override;
  void RemapPixels(std::span<const uint8_t> mapping) override;
  // Sorts only when the image has at least one frame.
  bool SortByUsage() override;
  void NotifyChanged() override;

  TGIFHeader* OwnerHeader() const { return ownerHeader; }

 private:
  TGIFHeader* ownerHeader;  // not owned
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* owner_frame) : ownerFrame(owner_frame) {}
  ~TGIFLocalColorMap() override;
  const char* ClassName() const override { return "TGIFLocalColorMap"; }

  void ReportWarning(int severity, const std::string& message) override;
  void CountUsage(std::span<uint32_t> counts) override;
  void RemapPixels(std::span<const uint8_t> mapping) override;
  bool SortByUsage() override;
  void NotifyChanged() override;

  TGIFSubImage* OwnerFrame() const { return ownerFrame; }

 private:
  TGIFSubImage* ownerFrame;  // not owned
};

}  // namespace mirelo
