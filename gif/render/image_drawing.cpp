// The whole image on a canvas: the draw of a still image (frame 0), and the
// whole-image bitmap kept for assignments, the clipboard and the animation
// painter.
#include <mutex>

#include "gif/base/scoped_value.h"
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

}  // namespace

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) {
  // A draw that starts while one runs (a nested repaint) does nothing.
  if (paintingNow || Empty()) return;
  const TScopedValue<bool> painting(paintingNow, true);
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
