#include "gif/animation/gif_painter.h"

#include <set>
#include <thread>
#include <utility>

#include "gif/animation/painter_timing.h"
#include "gif/base/scoped_value.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "gif/render/tiling.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/main_thread_queue.h"
#include "platform/thread.h"

namespace mirelo {

namespace {

// Without a backdrop or a global table the background is the colour of a
// window's client area, white on every desktop the program runs on.
constexpr TColor kWindowColor = clWhite;

TRect WholeOf(const TBitmap& bitmap) { return Rect(0, 0, bitmap.Width(), bitmap.Height()); }

// A bitmap of `rect`'s size holding what `canvas` shows there.
std::unique_ptr<TBitmap> CopyOf(TCanvas& canvas, const TRect& rect) {
  auto copy = std::make_unique<TBitmap>(rect.Width(), rect.Height(), TPixelFormat::pf32bit);
  copy->Canvas().CopyRect(WholeOf(*copy), canvas.Bitmap(), rect);
  return copy;
}

// The thread a threaded painter runs on. It holds the painter only while
// the run lasts; the thread layer frees it after its end has been served.
class TGIFPainterThread final : public TThread {
 public:
  explicit TGIFPainterThread(std::weak_ptr<TGIFPainter> painter) : painter_(std::move(painter)) {
    OnTerminate = [painter = painter_](TObject* sender) {
      if (const std::shared_ptr<TGIFPainter> alive = painter.lock())
        alive->EndOnMainThread(static_cast<TThread*>(sender)->FatalException());
    };
  }
  const char* ClassName() const override { return "TGIFPainterThread"; }

 protected:
  void Execute() override {
    if (const std::shared_ptr<TGIFPainter> painter = painter_.lock()) painter->Run();
  }
  // A stop of the thread (at shut-down) is a stop of its painter.
  void TerminationRequested() override {
    if (const std::shared_ptr<TGIFPainter> painter = painter_.lock()) painter->RequestStop();
  }

 private:
  std::weak_ptr<TGIFPainter> painter_;
};

}  // namespace

TGIFPainter::TGIFPainter(TGIFImage* image, uint16_t paint_flags, const TRect& rect, TCanvas* canvas)
    : sourceImage(image),
      targetCanvas(canvas),
      targetRect(rect),
      flags(paint_flags),
      speedPercent(image->playbackPercent),
      clock(image->painterClock != nullptr ? image->painterClock : SteadyPainterClock()) {
  const bool animating = (flags & gif_paint::kThreaded) != 0 && (flags & gif_paint::kAnimate) != 0;
  if (animating && image->Frames().Count() > 1 && speedPercent >= 0) wakeEvent = std::make_unique<TAutoResetEvent>();
  if (image->backdropColor != clNone) {
    backgroundColor = ColorToRGB(image->backdropColor);
  } else if (image->Header().GlobalColors().EntryCount() > 0) {
    backgroundColor = image->Header().BackgroundColor();
  } else {
    backgroundColor = kWindowColor;
  }
  MakeBuffers();
}

TGIFPainter::~TGIFPainter() = default;

void TGIFPainter::MakeBuffers() {
  // Disposal 2 and 3 need a copy of the picture without the frame; files
  // that only use 0 and 1 draw every frame over the last.
  std::set<int> disposals;
  if ((flags & gif_paint::kClearOnLoop) != 0) disposals.insert(2);
  const TGIFImageList& frames = sourceImage->Frames();
  for (int i = 0; i < frames.Count(); ++i)
    if (const TGIFGraphicControlExtension* control = frames.Frame(i).ControlBlock())
      disposals.insert(control->Disposal());
  const bool restores = disposals.count(2) != 0;
  if (restores && (flags & gif_paint::kTransparent) != 0) backgroundBuffer = CopyOf(*targetCanvas, targetRect);
  if (restores || disposals.count(3) != 0) {
    savedArea = CopyOf(*targetCanvas, targetRect);
    savedArea->Canvas().Brush.color = backgroundColor;
    composeArea = std::make_unique<TBitmap>(targetRect.Width(), targetRect.Height(), TPixelFormat::pf32bit);
    composeArea->Canvas().Brush.color = backgroundColor;
  }
}

bool TGIFPainter::Threaded() const { return (flags & gif_paint::kThreaded) != 0; }

void TGIFPainter::Launch() {
  if (!Threaded() || launched) return;
  launched = true;
  TThread::FreeOnTerminate(std::make_unique<TGIFPainterThread>(weak_from_this()))->Launch();
}

void TGIFPainter::RequestStop() {
  stopRequested.store(true, std::memory_order_release);
  if (wakeEvent != nullptr) wakeEvent->Signal();
}

void TGIFPainter::OnMainThread(const std::function<void()>& step) {
  if (Terminated()) return;
  const auto marked = [this, &step] {
    const TScopedValue<bool> in_step(inStep, true);
    step();
  };
  if (!Threaded()) {
    marked();
    return;
  }
  // The stop request may come while the step waits in the queue: the step
  // looks again on the main thread, where the request was made.
  MainThreadQueue().Synchronize([this, &marked] {
    if (!Terminated()) marked();
  });
}

void TGIFPainter::DeliverHandler(const TNotifyEvent& handler) {
  if (!handler) return;
  const TScopedValue<const TNotifyEvent*> current(currentHandler, &handler);
  OnMainThread([this, &handler] { handler(this); });
}

TGIFSubImage& TGIFPainter::CurrentFrame() const { return sourceImage->Frames().Frame(frameIndex); }

// The run: passes over the frames until the loop count is used up, the
// painter is asked to stop, or a handler asks for a restart.
void TGIFPainter::Run() {
  try {
    restartRequested = true;
    while (restartRequested && !Terminated()) {
      frameIndex = 0;
      DeliverHandler(startHandler);
      hasStarted = false;
      restartRequested = false;
      int loops_left = 1;
      int loop_start = frameIndex;  // a start handler may have moved it
      bool loop_seen = false;
      // The first frame shows at once on a thread; inside a draw call the
      // shortest wait lets the caller's window breathe.
      int delay = Threaded() ? 0 : 1;
      previousDisposal = 1;
      lastTime = clock->Now();
      lag = 0;
      while ((loops_left != 0 || (flags & gif_paint::kLoopForever) != 0) && !Terminated() && !restartRequested) {
        PlayPass(loops_left, loop_start, loop_seen, delay);
        if (loops_left > 0) --loops_left;
        if ((flags & gif_paint::kAnimate) == 0 || (flags & gif_paint::kLoop) == 0) break;
      }
    }
    frameIndex = -1;
    DeliverHandler(endHandler);
  } catch (const Exception&) {
    RequestStop();
    keptFailure = std::current_exception();
  }
}

void TGIFPainter::PlayPass(int& loops_left, int& loop_start, bool& loop_seen, int& delay) {
  frameIndex = loop_start;
  if (hasStarted) DeliverHandler(loopHandler);
  // The stop request first: an image that went away is not asked.
  while (!Terminated() && !restartRequested && frameIndex >= 0 && frameIndex < sourceImage->Frames().Count()) {
    TGIFSubImage& frame = CurrentFrame();
    if (frame.Empty()) return;
    WaitBefore(frame, delay);
    if (Terminated()) return;
    DeliverHandler(paintHandler);
    if (Terminated()) return;
    ReadFrameExtensions(frame, loops_left, loop_start, loop_seen);
    OnMainThread([this] {
      if (savedArea != nullptr) {
        PaintWithDisposal();
      } else {
        PaintPlain();
      }
    });
    previousDisposal = currentDisposal;
    if (Terminated()) return;
    delay = FrameDelayUnits(frame, Threaded());
    const int shown = frameIndex;
    DeliverHandler(afterPaintHandler);
    if (Terminated()) return;
    if (frameIndex == shown) ++frameIndex;
    if ((flags & gif_paint::kAnimate) == 0) return;
  }
}

void TGIFPainter::ReadFrameExtensions(TGIFSubImage& frame, int& loops_left, int& loop_start, bool& loop_seen) {
  currentDisposal = 1;
  const TGIFExtensionList& extensions = frame.Extensions();
  for (int i = 0; i < extensions.Count(); ++i) {
    TGIFExtension& extension = extensions.Extension(i);
    if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extension)) {
      // The first looping extension of a run counts; later passes start at
      // its frame.
      if (loop_seen) continue;
      loop_seen = true;
      loops_left = loop->loopCount;
      loop_start = frameIndex;
      if (Threaded() && (loop->loopCount == 0 || (flags & gif_paint::kLoopForever) != 0)) loops_left = -1;
    } else if (const auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(&extension)) {
      currentDisposal = control->Disposal();
    }
  }
}

void TGIFPainter::RenderAhead(TGIFSubImage& frame) {
  if (!frame.RenderQuietly()) return;
  // What a rendering on the main thread reports at its end.
  TGIFImage* image = sourceImage;
  OnMainThread([image, &frame] {
    if (image->PaletteModified()) image->Changed(&frame);
  });
}

void TGIFPainter::WaitBefore(TGIFSubImage& frame, int delay) {
  if (delay <= 0) {
    std::this_thread::yield();
    return;
  }
  RenderAhead(frame);
  const TimePoint now = clock->Now();
  int64_t wait_ms = 0;
  const bool endless = speedPercent <= 0 && Threaded();
  if (speedPercent > 0) {
    const int64_t overrun = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTime).count() - lag;
    wait_ms = PlannedWaitMilliseconds(delay, overrun, speedPercent);
    lag = wait_ms;
  } else if (!Threaded()) {
    wait_ms = int64_t{gif_timing::kUnthreadedMaximumDelayUnits} * gif_timing::kMillisecondsPerDelayUnit;
  }
  lastTime = now;
  if (Threaded()) {
    WaitThreaded(wait_ms, endless);
  } else {
    WaitUnthreaded(wait_ms);
  }
}

void TGIFPainter::WaitThreaded(int64_t wait_ms, bool endless) {
  // Below 0 % there is no event: frames follow as fast as they are drawn.
  if (wakeEvent == nullptr || (wait_ms <= 0 && speedPercent != 0)) return;
  const bool signalled =
      clock->WaitFor(*wakeEvent, endless ? std::nullopt : std::optional(std::chrono::milliseconds(wait_ms)));
  if (signalled) {
    lag = 0;
    lastTime = clock->Now();
  }
}

void TGIFPainter::WaitUnthreaded(int64_t wait_ms) {
  const TimePoint end = clock->Now() + std::chrono::milliseconds(std::max<int64_t>(wait_ms, 1));
  clock->WaitUntil(end, [this] { return Terminated() || restartRequested; });
}

// Drawing over the picture: nothing is ever disposed.
void TGIFPainter::PaintPlain() {
  CurrentFrame().DrawFrame(*targetCanvas, targetRect, (flags & gif_paint::kTransparent) != 0,
                           (flags & gif_paint::kTile) != 0);
  hasStarted = true;
}

// Drawing with the disposal methods: the picture before a frame is kept in
// savedArea, so that disposal 2 can take the frame away again and disposal 3
// can show a frame that never reaches savedArea.
void TGIFPainter::PaintWithDisposal() {
  TGIFSubImage& frame = CurrentFrame();
  const bool clear_first = (flags & gif_paint::kClearOnLoop) != 0 && frameIndex == 0;
  TCanvas* canvas = nullptr;
  TRect rect;
  const TBitmap* buffer = nullptr;  // copied to the target after drawing
  switch (currentDisposal) {
    case 0:
    case 1:
    case 2:
      canvas = &savedArea->Canvas();
      rect = WholeOf(*savedArea);
      buffer = savedArea.get();
      break;
    case 3:
      if (previousDisposal == 0 || previousDisposal == 1) {
        // savedArea keeps the picture without this frame.
        canvas = targetCanvas;
        rect = targetRect;
      } else if (previousDisposal == 2 || previousDisposal == 3) {
        composeArea->Canvas().CopyRect(WholeOf(*composeArea), *savedArea, WholeOf(*savedArea));
        canvas = &composeArea->Canvas();
        rect = WholeOf(*composeArea);
        buffer = composeArea.get();
      }
      break;
    default: break;  // not a disposal method: the frame is not drawn
  }
  if (clear_first) RestoreBackground(frame);
  if (canvas != nullptr) {
    frame.DrawFrame(*canvas, rect, (flags & gif_paint::kTransparent) != 0, (flags & gif_paint::kTile) != 0);
    if (buffer != nullptr) targetCanvas->CopyRect(targetRect, *buffer, WholeOf(*buffer));
  }
  if (currentDisposal == 2) RestoreBackground(frame);
  hasStarted = true;
}

void TGIFPainter::RestoreBackground(TGIFSubImage& frame) {
  const TRect whole = WholeOf(*savedArea);
  const bool tile = (flags & gif_paint::kTile) != 0;
  int width = 0;
  int height = 0;
  sourceImage->DrawingSize(width, height);
  const TRect area = Rect(frame.Left(), frame.Top(), frame.Left() + frame.Width(), frame.Top() + frame.Height());
  TCanvas& canvas = savedArea->Canvas();
  if ((flags & gif_paint::kTransparent) != 0 && backgroundBuffer != nullptr) {
    // What the destination showed under the image comes back.
    const auto restore = [&](const TRect& r) { canvas.CopyRect(r, *backgroundBuffer, r); };
    if (tile) {
      ForEachTile(whole, area, width, height, restore);
    } else {
      restore(frame.FrameRectIn(whole));
    }
    return;
  }
  // A design decision: the fill is backgroundColor, which stands for the
  // window colour as the fixed kWindowColor; the desktop is not asked.
  if (tile && width != frame.Width() && height != frame.Height()) {
    ForEachTile(whole, area, width, height, [&](const TRect& r) { canvas.FillRect(r); });
  } else {
    canvas.FillRect(frame.FrameRectIn(whole));
  }
}

void TGIFPainter::EndOnMainThread(std::exception_ptr fatal) {
  // Held until this returns: the image lets go of the painter here.
  const std::shared_ptr<TGIFPainter> self = sourceImage->PainterRegistry().Take(this);
  ReportKeptFailure(std::move(fatal));
}

void TGIFPainter::ReportKeptFailure(std::exception_ptr fatal) {
  // A failure on the painter's thread must not end the process: the image's
  // warning handler hears of it once, and the animation simply stops.
  std::exception_ptr failure = keptFailure != nullptr ? keptFailure : std::move(fatal);
  if (failure == nullptr) return;
  keptFailure = nullptr;
  try {
    std::rethrow_exception(failure);
  } catch (const EMainThreadClosed&) {
    // The program is shutting down: nothing to tell.
  } catch (const std::exception& error) {
    try {
      sourceImage->DispatchWarning(this, kPainterFailureSeverity, error.what());
    } catch (...) {
      // A warning handler that raises has been told; the end goes on.
    }
  } catch (...) {
  }
}

}  // namespace mirelo
