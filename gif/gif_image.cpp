#include "gif/gif_image.h"

#include "gif/fixed_palettes.h"
#include "gif/gif_exception.h"
#include "gif/gif_frame.h"
#include "gif/gif_header.h"
#include "gif/gif_lists.h"
#include "gif/gif_progress.h"
#include "platform/display.h"
#include "platform/exceptions.h"

namespace mirelo {

namespace {

// A display of at most 8 bits per pixel shows colours through a palette.
bool PaletteDisplay() { return ScreenBitsPerPixel() <= 8; }

// Sets a flag for the lifetime of the guard.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TGIFImage::TGIFImage()
    : frameList(std::make_unique<TGIFImageList>(this)),
      screenHeader(std::make_unique<TGIFHeader>(this)),
      painterRegistry(std::make_unique<TGIFPainterRegistry>()) {
  Reset();
}

TGIFImage::~TGIFImage() {
  StopAllPainters();
  Reset();
  painterRegistry.reset();
  frameList.reset();
  screenHeader.reset();
}

void TGIFImage::Reset() {
  StopAllPainters();
  DropRenderCache();
  frameList->Clear();
  screenHeader->GlobalColors().Reset();
  screenHeader->ScreenDescriptor().SetWidth(0);
  screenHeader->ScreenDescriptor().SetHeight(0);
  screenHeader->PreparePackedFields();
  SetPalette(nullptr);
}

void TGIFImage::StopAllPainters() {
  // FIXME: painters arrive with animation; until then none is ever
  // registered, so there is nothing to stop.
  DropRenderCache();
}

void TGIFImage::DropRenderCache() { renderCache.reset(); }

int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> frame) {
  const int index = frameList->Add(std::move(frame));
  DropRenderCache();
  Changed(this);
  return index;
}

int TGIFImage::AddFrame(TPersistent* source) {
  if (dynamic_cast<TGraphic*>(source) == nullptr) throw GIFException(gif_texts::kObjectTypeNotSupported);
  auto frame = std::make_unique<TGIFSubImage>(this);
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
  Reset();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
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
  auto restore = [&] {
    OnProgress = std::move(own_progress);
    warningHandler = std::move(own_warning);
  };
  try {
    WithProgress(*this, this, gif_texts::kCopying, [] { return false; }, [&] {
      screenHeader->Assign(source.screenHeader.get());
      painterPriority = source.painterPriority;
      backdropColor = source.backdropColor;
      paintFlags = source.paintFlags;
      reductionMethod = source.reductionMethod;
      ditherKind = source.ditherKind;
      const int count = source.frameList->Count();
      for (int i = 0; i < count; ++i) {
        auto frame = std::make_unique<TGIFSubImage>(this);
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

void TGIFImage::Draw(TCanvas&, const TRect&) {
  // FIXME: frames are drawn once rendering to bitmaps exists; until then an
  // image draws nothing.
}

bool TGIFImage::Empty() const { return frameList->Count() == 0; }

int TGIFImage::Width() const { return screenHeader->Width(); }

int TGIFImage::Height() const { return screenHeader->Height(); }

void TGIFImage::SetScreenSide(int value, bool horizontal) {
  if (value < 0 || value > TGIFSubImage::kMaxSide) throw GIFException(gif_texts::kInvalidImageDimensions);
  for (int i = 0; i < frameList->Count(); ++i) {
    const TGIFSubImage& frame = frameList->Frame(i);
    if (horizontal && value < frame.Left() + frame.Width()) throw GIFException(gif_texts::kImageWidthTooSmall);
    if (!horizontal && value < frame.Top() + frame.Height()) throw GIFException(gif_texts::kImageHeightTooSmall);
  }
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

bool TGIFImage::UsesFixedPalette() const {
  return (paintFlags & gif_paint::kDither) != 0 &&
         ((paintFlags & gif_paint::kDitherOnPaletteDisplayOnly) == 0 || PaletteDisplay());
}

PaletteHandle TGIFImage::Palette() const {
  // A frame without a table of its own asks the image, and an image without
  // a global table asks its first frame: the guard ends that circle.
  if (paletteGuard) throw GIFException(gif_texts::kNoColorTable);
  FlagGuard guard(paletteGuard);
  if (renderCache != nullptr) {
    if (PaletteHandle cached = renderCache->Palette()) return cached;
  }
  if (paletteHandle != nullptr) return paletteHandle;
  if (UsesFixedPalette()) {
    paletteHandle = CreateNetscapePalette();
    return paletteHandle;
  }
  if (screenHeader->GlobalColors().EntryCount() > 0) {
    paletteHandle = screenHeader->GlobalColors().MakePaletteHandle();
    return paletteHandle;
  }
  if (frameList->Count() == 0) return nullptr;
  return frameList->Frame(0).Palette();
}

void TGIFImage::SetPalette(PaletteHandle palette) {
  if (palette == paletteHandle) return;
  paletteHandle = std::move(palette);
  if (renderCache != nullptr && !SamePaletteColors(renderCache->Palette(), paletteHandle)) {
    DropRenderCache();
    SetPaletteModified(true);
    Changed(this);
  }
}

void TGIFImage::LoadFromStream(TStream&) {
  // FIXME: reading GIF files arrives with the block reader and the LZW
  // decoder; until then loading fails plainly.
  throw EInvalidGraphicOperation("Reading GIF files is not available yet");
}

void TGIFImage::SaveToStream(TStream& stream) {
  WithProgress(*this, this, gif_texts::kSaving, [] { return true; }, [&] {
    screenHeader->SaveToStream(stream);
    frameList->SaveToStream(stream);
    TGIFTrailer trailer(this);
    trailer.SaveToStream(stream);
  });
}

void TGIFImage::DispatchWarning(TObject* sender, int severity, const std::string& message) {
  if (warningHandler) warningHandler(sender, severity, message);
}

}  // namespace mirelo
