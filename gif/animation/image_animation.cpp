// The image's side of animation: starting a painter from the draw, the draw
// of a playing image (a copy of the whole-image bitmap the painter draws
// on), and stopping painters before the image changes or goes.
#include <memory>
#include <vector>

#include "gif/animation/gif_painter.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/canvas.h"
#include "platform/main_thread_queue.h"

namespace mirelo {

TGIFPainter* TGIFImage::StartPainter(TGIFPainter** slot, TCanvas* canvas, uint16_t flags, const TRect& rect) {
  if (Empty() || rect.left >= rect.right || rect.top >= rect.bottom) {
    if (slot != nullptr) *slot = nullptr;
    return nullptr;
  }
  if (frameList->Count() == 1) flags &= static_cast<uint16_t>(~(gif_paint::kThreaded | gif_paint::kAnimate));
  auto painter = std::make_unique<TGIFPainter>(this, flags, rect, canvas, slot);
  painter->startHandler = startHandler;
  painter->paintHandler = paintHandler;
  painter->afterPaintHandler = afterPaintHandler;
  painter->loopHandler = loopHandler;
  painter->endHandler = endHandler;
  {
    const TGIFPainterRegistry::Lock lock = painterRegistry->Locked();
    if (slot != nullptr) *slot = painter.get();
    painterRegistry->Add(painter.get());
  }
  // Priorities are the operating system's business here: every painter
  // runs at normal priority (painterPriority's default).
  if (painter->Threaded()) return TThread::FreeOnTerminate(std::move(painter));
  try {
    painter->Run();
  } catch (...) {
    painter->ReleasePainter();
    throw;
  }
  painter->ReleasePainter();
  if (std::exception_ptr failure = painter->TakeKeptFailure()) std::rethrow_exception(failure);
  return nullptr;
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
  const TGIFPainterRegistry::Lock lock = painterRegistry->Locked();
  if (activePainter != nullptr && activePainter->TargetCanvas() == &canvas && activePainter->TargetRect() == rect)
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
  TGIFPainter* painter = StartPainter(&activePainter, target, paintFlags, target_rect);
  if (painter == nullptr) {
    // An unthreaded painter has played on the bitmap to its end.
    if (!direct && RenderCache() != nullptr) DrawRenderCache(canvas, rect);
    return;
  }
  painter->Launch();
  if (direct) return;
  // The first frame is drawn before the destination is.
  MainThreadQueue().ServeUntil([this, painter] {
    const TGIFPainterRegistry::Lock check = painterRegistry->Locked();
    return activePainter != painter || painter->Terminated() || painter->HasStarted();
  });
  DrawRenderCache(canvas, rect);
}

void TGIFImage::EndActivePainter() {
  for (;;) {
    TGIFPainter* painter = nullptr;
    {
      const TGIFPainterRegistry::Lock lock = painterRegistry->Locked();
      painter = activePainter;
      if (painter == nullptr) return;
      painter->RequestStop();
      // An unthreaded painter is on this very stack; a painter whose step
      // called cannot end before the step returns; and off the main thread
      // nobody would serve its end.
      if (!painter->Threaded() || painter->InStep() || !IsMainThread()) return;
      painter->Launch();
    }
    MainThreadQueue().ServeUntil([this, painter] {
      const TGIFPainterRegistry::Lock lock = painterRegistry->Locked();
      return activePainter != painter;
    });
  }
}

void TGIFImage::StopActivePainter() { DropRenderCache(); }

void TGIFImage::StopAllPainters() {
  // The painters that must end before this returns: threaded ones that no
  // running step of theirs holds up.
  const auto waited_for = [this] {
    std::vector<TGIFPainter*> painters;
    const TGIFPainterRegistry::Lock lock = painterRegistry->Locked();
    for (TGIFPainter* painter : painterRegistry->Painters(lock))
      if (painter->Threaded() && !painter->InStep()) painters.push_back(painter);
    return painters;
  };
  for (;;) {
    {
      const TGIFPainterRegistry::Lock lock = painterRegistry->Locked();
      const std::vector<TGIFPainter*> all = painterRegistry->Painters(lock);
      for (TGIFPainter* painter : all) painter->RequestStop();
    }
    const std::vector<TGIFPainter*> waiting = waited_for();
    if (waiting.empty() || !IsMainThread()) break;
    for (TGIFPainter* painter : waiting) painter->Launch();
    MainThreadQueue().ServeUntil([&] { return waited_for().empty(); });
  }
  DropRenderCache();
}

void TGIFImage::DetachPainters() {
  const TGIFPainterRegistry::Lock lock = painterRegistry->Locked();
  const std::vector<TGIFPainter*> left = painterRegistry->Painters(lock);
  for (TGIFPainter* painter : left) {
    painter->Detach();
    painterRegistry->Remove(painter);
  }
  activePainter = nullptr;
}

}  // namespace mirelo
