/*
 * Ties the frame list, the header and the painters into one image and keeps screen size, palette
 * and caches in step as content changes. Adding a frame or changing the screen first updates the
 * data, then drops the render cache, then reports through Changed, so a listener does not meet the
 * old rendering. The palette state is guarded by renderStateLock, which is let go before frames
 * are asked or changes reported. Saving hands the stream to the header, the frames and the trailer
 * in turn.
 */
#include "gif/model/gif_image.h"

#include <mutex>

#include "gif/base/gif_exception.h"
#include "gif/base/gif_progress.h"
#include "gif/colour/fixed_palettes.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_lists.h"
#include "platform/display.h"
#include "platform/exceptions.h"

namespace mirelo {

namespace {

// A display of at most 8 bits per pixel shows colours through a palette.
bool PaletteDisplay() { return ScreenBitsPerPixel() <= 8; }

using Lock = std::lock_guard<std::mutex>;

}  // namespace

TGIFImage::TGIFImage()
    : frameList(std::make_unique<TGIFImageList>(this)),
      screenHeader(std::make_unique<TGIFHeader>(this)),
      painterRegistry(std::make_unique<TGIFPainterRegistry>()) {
  // Reset uses the frame list and the header, so it can run only once the members above exist.
  Reset();
}

TGIFImage::~TGIFImage() {
  StopAllPainters();
  Reset();
  // Painters still here are those whose step destroys the image: letting go
  // of them leaves each to its run, which ends without touching the image.
  painterRegistry.reset();
  frameList.reset();
  screenHeader.reset();
}

void TGIFImage::Reset() {
  // Painters are stopped before the frames they may be drawing are destroyed.
  StopAllPainters();
  DropRenderCache();
  frameList->Clear();
  screenHeader->GlobalColors().Reset();
  screenHeader->ScreenDescriptor().SetWidth(0);
  screenHeader->ScreenDescriptor().SetHeight(0);
  // Runs after the frames and the global table are emptied, because the packed byte is computed
  // from both.
  screenHeader->PreparePackedFields();
  SetPalette(nullptr);
}

int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  const int index = frameList->Add(std::move(frame));
  // The cached rendering predates the new frame, so it goes before Changed lets anyone draw again.
  DropRenderCache();
  Changed(this);
  return index;
}

int TGIFImage::AddFrame(TPersistent* source) {
  // A null source fails this cast as well, so it raises here instead of adding an empty frame.
  if (dynamic_cast<TGraphic*>(source) == nullptr) throw GIFException(gif_texts::kObjectTypeNotSupported);
  auto frame = std::make_unique<TGIFSubImage>(this);
  // The frame already knows its owner but is not yet in the list. If the import raises, the frame
  // is destroyed and the list stays as it was, though the screen may already have grown through
  // ResizeTo.
  frame->Assign(source);
  return AddFrame(std::move(frame));
}

void TGIFImage::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Reset();
    return;
  }
  if (auto* other = dynamic_cast<TGIFImage*>(source)) {
    CopyImage(*other);
    return;
  }
  // The old content is gone before the source is tried, so a failed assign does not bring it back.
  Reset();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    // Only a conversion error leads to the fallback below; other exceptions, such as a
    // GIFException for bad dimensions, go on to the caller.
    frame->Assign(source);
  } catch (const EConvertError&) {
    // The frame cannot take this source; the graphic's own assign knows
    // whether the source can copy itself here.
    frame.reset();
    TGraphic::Assign(source);
    return;
  }
  AddFrame(std::move(frame));
}

void TGIFImage::CopyImage(TGIFImage& source) {
  Reset();
  // The copy reports through the source's handlers; ours come back after.
  TProgressEvent own_progress = std::move(OnProgress);
  TGIFWarning own_warning = std::move(warningHandler);
  OnProgress = source.OnProgress;
  warningHandler = source.warningHandler;
  // Called on both the normal and the exception path; without it a failed copy would leave this
  // image reporting through the source's handlers.
  auto restore = [&] {
    OnProgress = std::move(own_progress);
    warningHandler = std::move(own_warning);
  };
  try {
    WithProgress(
        *this, this, gif_texts::kCopying, [] { return false; },
        [&] {
          // The header comes first because a frame without local colours looks up the global table
          // through its owner, and copying a frame does not enlarge the screen. Both must be in
          // place when AddFrame reports each change.
          screenHeader->Assign(source.screenHeader.get());
          painterPriority = source.painterPriority;
          backdropColor = source.backdropColor;
          paintFlags = source.paintFlags;
          reductionMethod = source.reductionMethod;
          ditherKind = source.ditherKind;
          const int count = source.frameList->Count();
          for (int i = 0; i < count; ++i) {
            auto frame = std::make_unique<TGIFSubImage>(this);
            // Makes a deep copy owned by this image; the source keeps its frames.
            frame->Assign(&source.frameList->Frame(i));
            AddFrame(std::move(frame));
            Progress(this, TProgressStage::psRunning, PercentOf(i + 1, count), false, TRect{}, gif_texts::kCopying);
          }
        });
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

bool TGIFImage::Empty() const { return frameList->Count() == 0; }

int TGIFImage::Width() const { return screenHeader->Width(); }

int TGIFImage::Height() const { return screenHeader->Height(); }

// Every check comes before the first write, so a rejected value leaves the screen unchanged. A
// side may not cut into a frame: with a frame at left 80 and width 40, 119 raises and 120 is
// accepted.
void TGIFImage::SetScreenSide(int value, bool horizontal) {
  if (value < 0 || value > TGIFSubImage::kMaxSide) throw GIFException(gif_texts::kInvalidImageDimensions);
  for (int i = 0; i < frameList->Count(); ++i) {
    const TGIFSubImage& frame = frameList->Frame(i);
    if (horizontal && value < frame.Left() + frame.Width()) throw GIFException(gif_texts::kImageWidthTooSmall);
    if (!horizontal && value < frame.Top() + frame.Height()) throw GIFException(gif_texts::kImageHeightTooSmall);
  }
  // An unchanged side keeps the render cache and sends no change report.
  if (value == (horizontal ? Width() : Height())) return;
  TLogicalScreenDescriptor& screen = screenHeader->ScreenDescriptor();
  if (horizontal) {
    screen.SetWidth(static_cast<uint16_t>(value));
  } else {
    screen.SetHeight(static_cast<uint16_t>(value));
  }
  DropRenderCache();
  Changed(this);
}

void TGIFImage::SetWidth(int width) { SetScreenSide(width, true); }

void TGIFImage::SetHeight(int height) { SetScreenSide(height, false); }

// The dither flag is required, and the second flag only narrows it: with both set, a display of 24
// bits per pixel gives false and one of 8 bits gives true.
bool TGIFImage::UsesFixedPalette() const {
  return (paintFlags & gif_paint::kDither) != 0 &&
         ((paintFlags & gif_paint::kDitherOnPaletteDisplayOnly) == 0 || PaletteDisplay());
}

// The first source that has a palette wins: the cached rendering's, the stored handle, the fixed
// palette, the global table, then frame 0. A palette built here is kept in paletteHandle, so later
// calls return the same handle until it is replaced.
PaletteHandle TGIFImage::Palette() const {
  {
    Lock lock(renderStateLock);
    if (renderCachePalette != nullptr) return renderCachePalette;
    if (paletteHandle != nullptr) return paletteHandle;
    if (UsesFixedPalette()) {
      paletteHandle = CreateNetscapePalette();
      return paletteHandle;
    }
    if (screenHeader->GlobalColors().EntryCount() > 0) {
      paletteHandle = screenHeader->GlobalColors().MakePaletteHandle();
      return paletteHandle;
    }
  }
  // Reached with the lock released, so it is not held while the frame makes its palette. An image
  // without frames returns null; the exception below needs at least one frame.
  if (frameList->Count() == 0) return nullptr;
  // Frame 0 without a table of its own would ask the image again: neither
  // has a palette.
  if (PaletteHandle first = frameList->Frame(0).OwnPalette()) return first;
  throw GIFException(gif_texts::kNoColorTable);
}

void TGIFImage::SetPalette(PaletteHandle palette) {
  bool drop = false;
  {
    Lock lock(renderStateLock);
    if (palette == paletteHandle) return;
    paletteHandle = std::move(palette);
    // Compares colours, not handles, so a new handle with the same colours keeps the cache. The
    // decision is made under the lock but acted on after it: std::mutex cannot be locked twice by
    // one thread, and the calls below may need it.
    drop = renderCache != nullptr && !SamePaletteColors(renderCachePalette, paletteHandle);
  }
  if (!drop) return;
  DropRenderCache();
  SetPaletteModified(true);
  Changed(this);
}

void TGIFImage::DrawingSize(int& width, int& height) const {
  width = Width();
  height = Height();
  // Each side falls back separately to the first frame's far edge: with a screen of 0 × 200 and a
  // first frame at left 10 and width 50, the result is 60 × 200.
  if ((width == 0 || height == 0) && frameList->Count() > 0) {
    const TGIFSubImage& first = frameList->Frame(0);
    if (width == 0) width = first.Left() + first.Width();
    if (height == 0) height = first.Top() + first.Height();
  }
}

void TGIFImage::CheckPictureSize(int width, int height, int bytes_per_pixel) const {
  // Widened before multiplying: 65535 × 65535 × 4 is 17179344900, far beyond 32 bits. A picture of
  // exactly the limit is accepted.
  const uint64_t bytes =
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytes_per_pixel);
  if (bytes > pictureSizeLimit) throw GIFException(Format(gif_texts::kImageTooLarge, width, height));
}

void TGIFImage::SaveToStream(TStream& stream) {
  WithProgress(
      *this, this, gif_texts::kSaving, [] { return true; },
      [&] {
        // The format fixes this order. The header also raises for an image without frames before
        // it writes, so that failure leaves the stream untouched.
        screenHeader->SaveToStream(stream);
        frameList->SaveToStream(stream);
        TGIFTrailer trailer(this);
        trailer.SaveToStream(stream);
      });
}

void TGIFImage::DispatchWarning(TObject* sender, int severity, const std::string& message) {
  // Noted before the handler is called, so the warning is recorded even with no handler set or
  // when the handler raises.
  if (readingFile) NoteReadWarning(message);
  if (warningHandler) warningHandler(sender, severity, message);
}

}  // namespace mirelo
