// The whole image on a canvas: its display palette, the draw of a still
// image (frame 0), and the whole-image bitmap kept for assignments, the
// clipboard and the animation painter.
#include <mutex>

#include "gif/base/gif_exception.h"
#include "gif/colour/fixed_palettes.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "gif/render/tiling.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace mirelo {

namespace {

using Lock = std::lock_guard<std::mutex>;

// The 32-bit picture the whole-image bitmap is kept in: frames with tables
// of their own keep their colours on it.
constexpr int kRenderCacheBytesPerPixel = 4;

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
  if ((width == 0 || height == 0) && frameList->Count() > 0) {
    const TGIFSubImage& first = frameList->Frame(0);
    if (width == 0) width = first.Left() + first.Width();
    if (height == 0) height = first.Top() + first.Height();
  }
}

void TGIFImage::CheckPictureSize(int width, int height, int bytes_per_pixel) const {
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytes_per_pixel);
  if (bytes > pictureSizeLimit) throw GIFException(Format(gif_texts::kImageTooLarge, width, height));
}

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
  // A draw that starts while one runs (a nested repaint) does nothing.
  if (paintingNow || Empty()) return;
  FlagGuard painting(paintingNow);
  if (frameList->Count() > 1 && (paintFlags & gif_paint::kAnimate) != 0) {
    DrawAnimated(canvas, rect);
    return;
  }
  frameList->Frame(0).DrawFrame(canvas, rect, (paintFlags & gif_paint::kTransparent) != 0,
                                (paintFlags & gif_paint::kTile) != 0);
}

TBitmap* TGIFImage::RenderCache() const {
  Lock lock(renderStateLock);
  return renderCache.get();
}

std::unique_ptr<TBitmap> TGIFImage::NewRenderCache() {
  int width = 0;
  int height = 0;
  DrawingSize(width, height);
  CheckPictureSize(width, height, kRenderCacheBytesPerPixel);
  auto cache = std::make_unique<TBitmap>();
  // The palette is asked for (an image without any colour table cannot be
  // drawn); a 32-bit bitmap has no use for it.
  cache->SetPalette(Palette());
  cache->SetHeight(height);
  cache->SetWidth(width);
  return cache;
}

void TGIFImage::KeepRenderCache(std::unique_ptr<TBitmap> cache) {
  PaletteHandle palette = cache->Palette();
  // Drawing on it (a painter does) is a change of the image.
  cache->OnChange = [this](TObject*) { Changed(this); };
  Lock lock(renderStateLock);
  renderCache = std::move(cache);
  renderCachePalette = std::move(palette);
}

TBitmap* TGIFImage::EnsureRenderCache() {
  if (Empty()) return nullptr;
  if (TBitmap* cache = RenderCache()) return cache;
  int width = 0;
  int height = 0;
  DrawingSize(width, height);
  TGIFSubImage& first = frameList->Frame(0);
  std::unique_ptr<TBitmap> cache;
  if (first.Width() == width && first.Height() == height) {
    // Frame 0 covers the screen: its own bitmap serves (the pixels are
    // shared, not copied).
    cache = std::make_unique<TBitmap>();
    const std::shared_ptr<TBitmap> rendered = first.EnsureBitmap();
    cache->Assign(rendered.get());
  } else {
    cache = NewRenderCache();
    first.DrawFrame(cache->Canvas(), Rect(0, 0, width, height), false, false);
  }
  KeepRenderCache(std::move(cache));
  return RenderCache();
}

TBitmap* TGIFImage::PrepareRenderCache() {
  if (TBitmap* cache = RenderCache()) return cache;
  KeepRenderCache(NewRenderCache());
  return RenderCache();
}

void TGIFImage::DropRenderCache() {
  // The painter draws on the bitmap: it ends first.
  EndActivePainter();
  std::unique_ptr<TBitmap> dropped;
  Lock lock(renderStateLock);
  dropped = std::move(renderCache);
  renderCachePalette = nullptr;
}

void TGIFImage::DrawRenderCache(TCanvas& canvas, const TRect& rect) {
  TBitmap* cache = EnsureRenderCache();
  if (cache == nullptr) return;
  const TRect whole = Rect(0, 0, cache->Width(), cache->Height());
  if ((paintFlags & gif_paint::kTile) == 0) {
    canvas.CopyRect(rect, *cache, whole);
    return;
  }
  int step_x = 0;
  int step_y = 0;
  DrawingSize(step_x, step_y);
  ForEachTile(rect, whole, step_x, step_y, [&](const TRect& tile_rect) { canvas.CopyRect(tile_rect, *cache, whole); });
}

void TGIFImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(EnsureRenderCache());
    return;
  }
  TGraphic::AssignTo(dest);
}

}  // namespace mirelo
