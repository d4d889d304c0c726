/*
 * Writes and reads the start of a GIF: signature, Logical Screen Descriptor and global colour
 * table. The descriptor's packed byte is derived data. Saving recomputes it from the global table
 * and the frames' local tables, then uses its table flag to decide whether a table follows.
 * Loading works the other way round: the byte just read decides whether a table is read and how
 * many entries it has.
 */
#include "gif/model/gif_header.h"

#include <algorithm>
#include <cstring>

#include "gif/base/gif_exception.h"
#include "gif/coding/gif_block_walker.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

constexpr uint8_t kGlobalTableFlag = 0x80;
constexpr uint8_t kSortFlag = 0x08;
constexpr int kResolutionShift = 4;
}  // namespace

TGIFHeader::TGIFHeader(TGIFImage* owner_image)
    : TGIFItem(owner_image), globalColors(std::make_unique<TGIFGlobalColorMap>(this)) {
  Reset();
}

TGIFHeader::~TGIFHeader() = default;

void TGIFHeader::Reset() {
  globalColors->Reset();
  screenDescriptor = TLogicalScreenDescriptor{};
}

void TGIFHeader::Assign(TPersistent* source) {
  if (source == this) return;
  if (auto* other = dynamic_cast<TGIFHeader*>(source)) {
    globalColors->Assign(other->globalColors.get());
    screenDescriptor = other->screenDescriptor;
    return;
  }
  if (auto* map = dynamic_cast<TGIFColorMap*>(source)) {
    // Clears the descriptor too, so no size or background index from the earlier content stays
    // beside the new map.
    Reset();
    globalColors->Assign(map);
    return;
  }
  TGIFItem::Assign(source);
}

int TGIFHeader::RequiredVersion() const {
  return globalColors->SortFlag() || screenDescriptor.PixelAspectRatio() != 0 ? kGIFVersion89a : kGIFVersion87a;
}

TColor TGIFHeader::BackgroundColor() { return globalColors->ColorAt(screenDescriptor.BackgroundColorIndex()); }

int TGIFHeader::VersionOfFrames() const {
  if (ownerImage == nullptr) return 0;
  const TGIFImageList& frames = ownerImage->Frames();
  int version = 0;
  // The search can stop at the first frame that needs 89a, the highest version SaveToStream
  // writes.
  for (int i = 0; i < frames.Count() && version < kGIFVersion89a; ++i)
    version = std::max(version, frames.Frame(i).RequiredVersion());
  return version;
}

void TGIFHeader::PreparePackedFields() {
  int widest = globalColors->IndexBits();
  if (ownerImage != nullptr) {
    const TGIFImageList& frames = ownerImage->Frames();
    // Local tables count towards the colour resolution only; the table size field below comes from
    // the global table alone.
    for (int i = 0; i < frames.Count(); ++i) widest = std::max(widest, frames.Frame(i).LocalColors().IndexBits());
  }
  // An image whose tables are all empty gets -1 modulo 8 in both fields.
  const int resolution = (widest - 1) & 7;
  // For an unsorted global table of 4 index bits and a widest local table of 8, resolution is 7,
  // giving 0x70; the table flag and size 3 make it 0xF3.
  uint8_t packed = static_cast<uint8_t>(resolution << kResolutionShift);
  if (globalColors->EntryCount() > 0) {
    packed |= kGlobalTableFlag;
    if (globalColors->SortFlag()) packed |= kSortFlag;
    packed |= static_cast<uint8_t>(globalColors->IndexBits() - 1);
  } else {
    // With no global table the size field repeats the resolution, so an image whose tables are all
    // empty gets 0x77.
    packed |= static_cast<uint8_t>(resolution);
  }
  screenDescriptor.SetPackedFields(packed);
}

void TGIFHeader::SaveToStream(TStream& stream) {
  const int version = VersionOfFrames();
  if (version != kGIFVersion87a && version != kGIFVersion89a) throw GIFException(gif_texts::kUnsupportedVersion);
  // Has to run before the descriptor is copied into head, and it also sets the flag tested after
  // the write.
  PreparePackedFields();
  uint8_t head[6 + TLogicalScreenDescriptor::kSize];
  std::memcpy(head, version == kGIFVersion87a ? "GIF87a" : "GIF89a", 6);
  std::memcpy(head + 6, screenDescriptor.data(), TLogicalScreenDescriptor::kSize);
  stream.WriteBuffer(head, sizeof head);
  if ((screenDescriptor.PackedFields() & kGlobalTableFlag) != 0) globalColors->WriteTable(stream);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  StreamByteReader in = GifReader(stream);
  screenDescriptor = ReadGifScreen(in);
  const uint8_t packed = screenDescriptor.PackedFields();
  if ((packed & kGlobalTableFlag) != 0) {
    // Undoes the stored width less one: a size field of 3 gives 2 << 3 = 16 entries, and 7 gives
    // 256. The table directly follows the descriptor, so it must be read next.
    globalColors->ReadTable(stream, 2 << (packed & 7));
  } else {
    // Drops a table left from earlier content, which the frames would otherwise pick up as their
    // colours.
    globalColors->Reset();
  }
}

}  // namespace mirelo
