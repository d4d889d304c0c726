// The two kinds of colour table and what they do to the frames that use
// them: the global table serves every frame without a local table of its
// own, a local table serves its frame.
#include <array>

#include "gif/model/color_map.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"

namespace mirelo {

namespace {

// Pixels beyond the table are not counted.
void CountFramePixels(const TGIFSubImage& frame, std::span<uint32_t> counts) {
  // Sized for every possible byte value, so a pixel beyond the table cannot index out of bounds.
  // The totals are added to counts rather than stored, which lets the global table sum over
  // several frames.
  std::array<uint32_t, 256> all{};
  for (uint8_t index : frame.PixelIndices()) ++all[index];
  for (size_t i = 0; i < counts.size() && i < all.size(); ++i) counts[i] += all[i];
}

// Pixels (and a transparent index) beyond the mapping stay as they are.
void RemapFramePixels(TGIFSubImage& frame, std::span<const uint8_t> mapping) {
  // The mapping is widened to all 256 values with identity: given 3 mapped entries, pixel 2
  // becomes mapping[2] while pixel 7 stays 7.
  std::array<uint8_t, 256> full{};
  for (size_t i = 0; i < full.size(); ++i) full[i] = i < mapping.size() ? mapping[i] : static_cast<uint8_t>(i);
  if (frame.IndexCount() > 0) {
    // All pixels are walked as one run from row 0, which relies on the rows lying in memory
    // without gaps.
    uint8_t* pixels = frame.ScanRow(0);
    for (uint32_t i = 0; i < frame.IndexCount(); ++i) pixels[i] = full[pixels[i]];
  }
  if (frame.HasTransparency() && frame.ControlBlock() != nullptr) {
    TGIFGraphicControlExtension& control = *frame.ControlBlock();
    control.SetTransparentColorIndex(full[control.TransparentColorIndex()]);
  }
}

// Both overloads pass a null owner on as a null image, so callers need a single check.
TGIFImage* ImageOf(const TGIFHeader* header) { return header != nullptr ? header->OwnerImage() : nullptr; }
TGIFImage* ImageOf(const TGIFSubImage* frame) { return frame != nullptr ? frame->OwnerImage() : nullptr; }

}  // namespace

// --- global table --------------------------------------------------------------

TGIFGlobalColorMap::~TGIFGlobalColorMap() {
  // Done here and not in the base destructor, where NotifyChanged would no longer reach this
  // class. The owner must still be alive at this point.
  Reset();
  NotifyChanged();
}

void TGIFGlobalColorMap::ReportWarning(int severity, const std::string& message) {
  if (TGIFImage* image = ImageOf(ownerHeader)) image->DispatchWarning(this, severity, message);
}

void TGIFGlobalColorMap::CountUsage(std::span<uint32_t> counts) {
  TGIFImage* image = ImageOf(ownerHeader);
  if (image == nullptr) return;
  for (int i = 0; i < image->Frames().Count(); ++i) {
    const TGIFSubImage& frame = image->Frames().Frame(i);
    // Compared by address: a frame drawing with another table is skipped even if the colours are
    // equal.
    if (&frame.ActiveColors() == this) CountFramePixels(frame, counts);
  }
}

void TGIFGlobalColorMap::RemapPixels(std::span<const uint8_t> mapping) {
  TGIFImage* image = ImageOf(ownerHeader);
  if (image == nullptr) return;
  for (int i = 0; i < image->Frames().Count(); ++i) {
    TGIFSubImage& frame = image->Frames().Frame(i);
    // Has to pick the same frames as CountUsage, or pixels would be renumbered that the sort never
    // counted.
    if (&frame.ActiveColors() == this) RemapFramePixels(frame, mapping);
  }
}

bool TGIFGlobalColorMap::SortByUsage() {
  TGIFImage* image = ImageOf(ownerHeader);
  // Without frames every count would be zero, and the sort would drop all entries as unused.
  if (image == nullptr || image->Frames().Count() == 0) return false;
  return SortEntriesByUsage();
}

void TGIFGlobalColorMap::NotifyChanged() {
  if (TGIFImage* image = ImageOf(ownerHeader)) image->SetPalette(nullptr);
}

// --- local table -----------------------------------------------------------------

TGIFLocalColorMap::~TGIFLocalColorMap() {
  // The frame is still notified through this class's own override, so it must outlive its table.
  Reset();
  NotifyChanged();
}

void TGIFLocalColorMap::ReportWarning(int severity, const std::string& message) {
  if (TGIFImage* image = ImageOf(ownerFrame)) image->DispatchWarning(this, severity, message);
}

void TGIFLocalColorMap::CountUsage(std::span<uint32_t> counts) {
  if (ownerFrame != nullptr) CountFramePixels(*ownerFrame, counts);
}

void TGIFLocalColorMap::RemapPixels(std::span<const uint8_t> mapping) {
  if (ownerFrame != nullptr) RemapFramePixels(*ownerFrame, mapping);
}

bool TGIFLocalColorMap::SortByUsage() { return SortEntriesByUsage(); }

// Only the frame's palette is reset; the image's palette is left to the global table.
void TGIFLocalColorMap::NotifyChanged() {
  if (ownerFrame != nullptr) ownerFrame->SetPalette(nullptr);
}

}  // namespace mirelo
