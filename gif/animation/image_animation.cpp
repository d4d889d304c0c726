// The image's side of animation: starting a painter from the draw, the draw
// of a playing image (a copy of the whole-image bitmap the painter draws
// on), and stopping painters before the image changes or goes. The image
// owns its painters; no lock is held while the main thread's queue is
// served or a painter runs.
#include <memory>
#include <vector>

#include "gif/animation/gif_painter.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/canvas.h"
#include "platform/main_thread_queue.h"

namespace mirelo {

namespace {

// The painters whose end a stop of every painter waits for: threaded ones
// that no running step of theirs holds up.
bool AnyToWaitFor(const TGIFPainterRegistry& registry) {
  for (const auto& painter : registry.Painters())
    if (painter->Threaded() && !painter->InStep()) return true;
  return false;
}

}  // namespace

std::weak_ptr<TGIFPainter> TGIFImage::StartPainter(TCanvas* canvas, uint16_t flags, const TRect& rect, bool active) {
  if (Empty() || rect.left >= rect.right || rect.top >= rect.bottom) return {};
  if (frameList->Count() == 1) flags &= static_cast<uint16_t>(~(gif_paint::kThreaded | gif_paint::kAnimate));
  auto painter = std::make_shared<TGIFPainter>(this, flags, rect, canvas);
  painter->startHandler = startHandler;
  painter->paintHandler = paintHandler;
  painter->afterPaintHandler = afterPaintHandler;
  painter->loopHandler = loopHandler;
  painter->endHandler = endHandler;
  const std::weak_ptr<TGIFPainter> handle = painter;
  const bool threaded = painter->Threaded();
  painterRegistry->Add(std::move(painter), active);
  // Priorities are the operating system's business here: every painter
  // runs at normal priority (painterPriority's default).
  if (threaded) return handle;
  std::exception_ptr failure;
  {
    // Held while the painter plays: one of its handlers may destroy the
    // image, which lets go of the painter.
    const std::shared_ptr<TGIFPainter> running = handle.lock();
    try {
      running->Run();
      failure = running->TakeKeptFailure();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // An image that went away during the play took its painter along: nothing
  // of it may be touched now.
  if (const std::shared_ptr<TGIFPainter> ended = handle.lock()) painterRegistry->Take(ended.get());
  if (failure != nullptr) std::rethrow_exception(failure);
  return {};
}

void TGIFImage::DrawAnimated(TCanvas& canvas, const TRect& rect) {
  const bool direct = (paintFlags & gif_paint::kDirectDraw) != 0;
  if (!direct && RenderCache() != nullptr) {
    DrawRenderCache(canvas, rect);
    return;
  }
  // A thread painter needs the main thread to draw for it: a draw from
  // anywhere else (or before the queue is open) shows frame 0 as a still.
  if ((paintFlags & gif_paint::kThreaded) != 0 && !IsMainThread()) {
    frameList->Frame(0).DrawFrame(canvas, rect, (paintFlags & gif_paint::kTransparent) != 0,
                                  (paintFlags & gif_paint::kTile) != 0);
    return;
  }
  if (const std::shared_ptr<TGIFPainter> active = painterRegistry->Active();
      active != nullptr && active->TargetCanvas() == &canvas && active->TargetRect() == rect)
    return;  // already playing there
  StopActivePainter();
  TCanvas* target = &canvas;
  TRect target_rect = rect;
  if (!direct) {
    // The painter plays on the whole-image bitmap, which starts as what
    // the destination shows under the image.
    TBitmap* cache = PrepareRenderCache();
    target = &cache->Canvas();
    target_rect = Rect(0, 0, cache->Width(), cache->Height());
    target->CopyRect(target_rect, canvas.Bitmap(), rect);
  }
  const std::weak_ptr<TGIFPainter> handle = StartPainter(target, paintFlags, target_rect, true);
  if (const std::shared_ptr<TGIFPainter> painter = handle.lock()) {
    painter->Launch();
  } else {
    // An unthreaded painter has played on the bitmap to its end.
    if (!direct && RenderCache() != nullptr) DrawRenderCache(canvas, rect);
    return;
  }
  if (direct) return;
  // The first frame is drawn before the destination is.
  MainThreadQueue().ServeUntil([this, &handle] {
    const std::shared_ptr<TGIFPainter> painter = handle.lock();
    return painter == nullptr || painterRegistry->Active() != painter || painter->Terminated() || painter->HasStarted();
  });
  DrawRenderCache(canvas, rect);
}

void TGIFImage::EndActivePainter() {
  for (;;) {
    const std::shared_ptr<TGIFPainter> painter = painterRegistry->Active();
    if (painter == nullptr) return;
    painter->RequestStop();
    // An unthreaded painter is on this very stack; a painter whose step
    // called cannot end before the step returns; and off the main thread
    // nobody would serve its end.
    if (!painter->Threaded() || painter->InStep() || !IsMainThread()) return;
    painter->Launch();
    MainThreadQueue().ServeUntil([this, &painter] { return painterRegistry->Active() != painter; });
  }
}

void TGIFImage::StopActivePainter() { DropRenderCache(); }

void TGIFImage::StopAllPainters() {
  for (;;) {
    for (const auto& painter : painterRegistry->Painters()) painter->RequestStop();
    if (!AnyToWaitFor(*painterRegistry) || !IsMainThread()) break;
    for (const auto& painter : painterRegistry->Painters())
      if (painter->Threaded() && !painter->InStep()) painter->Launch();
    MainThreadQueue().ServeUntil([this] { return !AnyToWaitFor(*painterRegistry); });
  }
  DropRenderCache();
}

TGIFPainter* TGIFImage::ActivePainter() const { return painterRegistry->Active().get(); }

}  // namespace mirelo
