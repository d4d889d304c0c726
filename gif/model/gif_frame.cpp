/*
 * Keeps one frame's bounds, pixel indices, local colours and extensions consistent, copies them
 * from other objects and writes them out. Bounds live in the descriptor, and the pixel block is
 * sized from it, so the descriptor has to be set before pixels are allocated. ResizeTo checks
 * bounds and may enlarge the owner image's screen, while Reset and CopyFrame write the descriptor
 * directly. Saving derives the descriptor's packed flags from the local table and then compresses
 * with those same flags. The cached bitmap and palette are shared with painter threads, so they
 * are replaced under renderLock.
 */
#include "gif/model/gif_frame.h"

#include <algorithm>
#include <cstring>

#include "gif/base/gif_exception.h"
#include "gif/coding/lzw_encoder.h"
#include "gif/coding/rle_encoder.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/picture.h"
#include "platform/stream.h"

namespace mirelo {

TGIFSubImage::TGIFSubImage(TGIFImage* owner_image)
    : TGIFItem(owner_image),
      localColors(std::make_unique<TGIFLocalColorMap>(this)),
      extensionItems(std::make_unique<TGIFExtensionList>(owner_image)) {
  descriptor.SetSeparator(TImageDescriptor::kImageSeparator);
}

TGIFSubImage::~TGIFSubImage() {
  // Reset dereferences both members released below, so it has to run first.
  Reset();
  extensionItems.reset();
  localColors.reset();
}

void TGIFSubImage::Reset() {
  extensionItems->Clear();
  localColors->Reset();
  {
    // The lock covers just the palette swap, so the later calls in this method run without it.
    std::lock_guard<std::mutex> lock(renderLock);
    paletteHandle = nullptr;
  }
  ReleasePixels();
  // Straight into the descriptor: a frame read from a file may lie beyond
  // what ResizeTo accepts, and a reset (also in the destructor) must not
  // raise.
  descriptor.SetHeight(0);
  descriptor.SetWidth(0);
  hasTransparency = false;
  // Not owned: it points to an extension, and the list was cleared above, so keeping it would
  // leave a dangling pointer.
  controlBlock = nullptr;
  DropRendering();
}

bool TGIFSubImage::Empty() const { return pixelIndices == nullptr || indexCount == 0 || Width() == 0 || Height() == 0; }

int TGIFSubImage::RequiredVersion() const {
  return localColors->SortFlag() || extensionItems->Count() > 0 ? kGIFVersion89a : kGIFVersion87a;
}

void TGIFSubImage::ResizeTo(int left, int top, int width, int height) {
  // Neither the descriptor nor the logical screen it must fit in can hold
  // more than 16 bits.
  for (int side : {left, top, width, height})
    if (side < 0 || side > kMaxSide) throw GIFException(gif_texts::kInvalidImageDimensions);
  // Each value can pass alone while the far edge does not: left 40000 and width 30000 end at
  // 70000, beyond 65535. The sums are at most 131070 here, so int cannot overflow.
  if (left + width > kMaxSide || top + height > kMaxSide) throw GIFException(gif_texts::kInvalidImageDimensions);
  // Compared before the setters below overwrite the old size. A pure move leaves this false and
  // keeps the pixels.
  const bool resized = width != Width() || height != Height();
  descriptor.SetLeft(static_cast<uint16_t>(left));
  descriptor.SetTop(static_cast<uint16_t>(top));
  descriptor.SetWidth(static_cast<uint16_t>(width));
  descriptor.SetHeight(static_cast<uint16_t>(height));
  // A new size means a fresh zeroed block; the old indices are not carried over, so callers fill
  // the pixels after resizing.
  if (resized) {
    DropRendering();
    AllocatePixels();
  }
  if (ownerImage == nullptr) return;
  bool warned = false;
  // The screen only grows here. With a screen width of 100, left 80 and width 40 give a warning
  // and a new width of 120; a screen width of 0 is set without one. SetWidth rechecks the listed
  // frames, and this frame passes because its new bounds are already stored.
  if (ownerImage->Width() < left + width) {
    if (ownerImage->Width() >= 1) {
      ReportWarning(1, gif_texts::kImageWidthTooSmall);
      warned = true;
    }
    ownerImage->SetWidth(left + width);
  }
  if (ownerImage->Height() < top + height) {
    if (ownerImage->Height() > 0) {
      ReportWarning(1, gif_texts::kImageHeightTooSmall);
      warned = true;
    }
    ownerImage->SetHeight(top + height);
  }
  if (warned) ReportWarning(1, gif_texts::kImageExceedsScreen);
}

void TGIFSubImage::SetInterlaced(bool value) {
  const uint8_t packed = descriptor.PackedFields();
  descriptor.SetPackedFields(value ? static_cast<uint8_t>(packed | TImageDescriptor::kInterlaceFlag)
                                   : static_cast<uint8_t>(packed & ~TImageDescriptor::kInterlaceFlag));
}

void TGIFSubImage::AllocatePixels() {
  ReleasePixels();
  // Multiplied in 64 bits because 65535 × 65535 = 4294836225 does not fit an int. It does fit
  // uint32_t, so the cast to indexCount below loses nothing.
  const uint64_t count = static_cast<uint64_t>(Width()) * static_cast<uint64_t>(Height());
  // A zero area leaves a null block and a count of 0, the state that Empty and ScanRow test for.
  if (count == 0) return;
  pixelIndices = AllocatePixelBlock(count, true);
  indexCount = static_cast<uint32_t>(count);
}

void TGIFSubImage::ReleasePixels() {
  pixelIndices.reset();
  indexCount = 0;
}

uint8_t* TGIFSubImage::ScanRow(int y) {
  if (y < 0 || y >= Height()) throw GIFException(gif_texts::kInvalidPixelCoordinates);
  // Pixels are created on first access, for instance after ReleasePixels. A zero height already
  // failed the range check above, so a count still 0 after this comes from a zero width.
  if (pixelIndices == nullptr) AllocatePixels();
  if (indexCount == 0) throw GIFException(gif_texts::kImageEmpty);
  return pixelIndices.get() + static_cast<size_t>(y) * static_cast<size_t>(Width());
}

// x is checked here and y in ScanRow. The reference points into the pixel block, so it is valid
// only until the pixels are released or reallocated.
uint8_t& TGIFSubImage::PixelAt(int x, int y) {
  if (x < 0 || x >= Width()) throw GIFException(gif_texts::kInvalidPixelCoordinates);
  return ScanRow(y)[x];
}

TGIFColorMap& TGIFSubImage::ActiveColors() const {
  if (localColors->EntryCount() > 0) return *localColors;
  if (ownerImage != nullptr && ownerImage->Header().GlobalColors().EntryCount() > 0)
    return ownerImage->Header().GlobalColors();
  return *localColors;
}

void TGIFSubImage::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Reset();
    return;
  }
  if (auto* frame = dynamic_cast<TGIFSubImage*>(source)) {
    CopyFrame(*frame);
    return;
  }
  // Tested ahead of the general graphic case, so a bitmap takes the direct import.
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    ImportBitmap(*bitmap);
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    // Runs the whole dispatch again on the content; a picture whose Graphic() is null ends in the
    // null branch and empties the frame.
    Assign(picture->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    ImportGraphic(*graphic);
    return;
  }
  TGIFItem::Assign(source);
}

void TGIFSubImage::CopyFrame(const TGIFSubImage& source) {
  Reset();
  if (!source.Empty()) {
    // Copied whole instead of through ResizeTo, so no range check, warning or screen growth
    // happens. AllocatePixels reads its size from this copy, and the memcpy length follows from
    // that, so these steps cannot be reordered.
    descriptor = source.descriptor;
    hasTransparency = source.hasTransparency;
    AllocatePixels();
    std::memcpy(pixelIndices.get(), source.pixelIndices.get(), indexCount);
    localColors->Assign(source.localColors.get());
    // The copy gets its own bitmap, so later drawing on one frame does not show in the other. It
    // is built before the lock is taken, which keeps the locked span down to one pointer move.
    if (TBitmap* rendered = source.RenderedBitmap()) {
      auto copy = std::make_shared<TBitmap>();
      copy->Assign(rendered);
      std::lock_guard<std::mutex> lock(renderLock);
      renderedBitmap = std::move(copy);
    }
  }
  // Extensions are copied also for a frame without pixels (a comment after
  // the last image is kept in such a frame). They travel through their own
  // bytes, so every kind of extension is copied the same way.
  if (source.extensionItems->Count() > 0) {
    TMemoryStream bytes;
    source.extensionItems->SaveToStream(bytes);
    // Writing left the position at the end; loading must start from the first byte. The source's
    // controlBlock is not copied, since it points into the source's own extension list.
    bytes.SetPosition(0);
    extensionItems->LoadFromStream(bytes, *this);
  }
}

void TGIFSubImage::PrepareDescriptor() {
  uint8_t packed = descriptor.PackedFields();
  if (localColors->EntryCount() > 0) {
    // A frame with a local table is always written row by row.
    packed = TImageDescriptor::kLocalTableFlag;
    if (localColors->SortFlag()) packed |= TImageDescriptor::kSortFlag;
    // The low three bits hold the index width less one: a table with 8 index bits is stored as 7,
    // which a reader turns back into 2 << 7 = 256 entries.
    packed |= static_cast<uint8_t>(localColors->IndexBits() - 1);
  } else {
    // Only the table bits are cleared, so the interlace flag survives for a frame that uses the
    // global table.
    packed &= static_cast<uint8_t>(~(TImageDescriptor::kLocalTableFlag | TImageDescriptor::kSortFlag | 0x07));
  }
  descriptor.SetPackedFields(packed);
}

void TGIFSubImage::SaveToStream(TStream& stream) {
  extensionItems->SaveToStream(stream);
  // A frame without pixels still writes its extensions, which is how a comment after the last
  // image is kept.
  if (Empty()) return;
  // Must precede both the descriptor write and Compress: it can clear the interlace flag, and
  // Compress takes its row order from that flag, so the two would disagree otherwise.
  PrepareDescriptor();
  stream.WriteBuffer(descriptor.data(), TImageDescriptor::kSize);
  if (localColors->EntryCount() > 0) localColors->WriteTable(stream);
  Compress(stream);
}

void TGIFSubImage::Compress(TStream& stream) {
  int code_size = 0;
  int color_limit = 0;
  if (localColors->EntryCount() > 0) {
    code_size = localColors->IndexBits();
    // The limit is the real entry count, which can be below the power of two that the index width
    // allows.
    color_limit = localColors->EntryCount();
  } else {
    // The frame uses the global table; its indices may reach every entry
    // the written (padded) table holds.
    if (ownerImage != nullptr) {
      // Starts from the global table and is widened to the widest local table among the frames: 4
      // global bits and one 6-bit local table give a code size of 6 and a limit of 64.
      code_size = ownerImage->Header().GlobalColors().IndexBits();
      for (int i = 0; i < ownerImage->Frames().Count(); ++i)
        code_size = std::max(code_size, ownerImage->Frames().Frame(i).IndexBits());
    }
    color_limit = 1 << code_size;
  }
  // A copy, because it is moved into the encoder below and the image must keep its own handler.
  TGIFWarning warning = ownerImage != nullptr ? ownerImage->warningHandler : TGIFWarning{};
  std::unique_ptr<TGIFEncoder> encoder;
  if (ownerImage != nullptr && ownerImage->encoderKind == gif_encoders::kRunLength) {
    encoder = std::make_unique<TRLEEncoder>();
  } else {
    encoder = std::make_unique<TLZWEncoder>();
  }
  encoder->warningHandler = std::move(warning);
  encoder->Compress(stream, code_size, Width(), Height(), Interlaced(), pixelIndices.get(), color_limit);
}

}  // namespace mirelo
