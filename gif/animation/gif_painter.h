// TGIFPainter: plays an animated image frame after frame with the delays,
// disposal methods and loop count of the file.
//
// Ownership. The image owns its painters (TGIFPainterRegistry); the thread
// that runs a threaded painter holds a weak handle, locked while the run
// lasts. So a painter outlives neither its image nor its run, and is freed by
// whichever of the two lets go last.
//
// Threads. A threaded painter (paintFlags bit 0) runs on a thread of its
// own, but that thread only times the frames and renders frame bitmaps
// ahead; every drawing step and every handler runs on the main thread
// through the main thread's call queue, while the painter thread waits for
// it. A step re-checks the stop request on the main thread before it draws,
// so once the main thread has asked a painter to stop, it draws nothing
// more. The painter blocks on its wake event between frames; a stop request
// signals it. Stopping is cooperative: the main thread asks, then keeps
// serving the queue until the painter's end has been served (the image lets
// go of it there), so no painter is ever ended from outside. After a step
// the run looks at the stop request before it touches the image again: a
// step may have destroyed the image.
//
// An unthreaded painter runs to its end inside the draw call that started
// it, on the caller's thread, and raises a failure it kept to that caller. A
// threaded painter reports a kept failure once through the image's warning
// handler when its end is served, and is then gone.
//
// Time comes from the image's painterClock (the machine's steady clock when
// none is set), so that tests can play an animation on a clock of their own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "gif/animation/painter_clock.h"
#include "platform/auto_reset_event.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace mirelo {

class TCanvas;
class TGIFImage;
class TGIFSubImage;

// The severity a painter's failure is reported with.
inline constexpr int kPainterFailureSeverity = 2;

class TGIFPainter : public TObject, public std::enable_shared_from_this<TGIFPainter> {
 public:
  // Made suspended, to be owned by the image.
  TGIFPainter(TGIFImage* image, uint16_t flags, const TRect& rect, TCanvas* canvas);
  ~TGIFPainter() override;
  TGIFPainter(const TGIFPainter&) = delete;
  TGIFPainter& operator=(const TGIFPainter&) = delete;
  const char* ClassName() const override { return "TGIFPainter"; }

  // The animation (see the run's passes in the .cpp).
  void Run();
  // Starts a threaded painter's thread, once (main thread); nothing
  // otherwise.
  void Launch();
  // Asks the run to end at its next check and wakes a waiting painter (any
  // thread).
  void RequestStop();
  bool Terminated() const { return stopRequested.load(std::memory_order_acquire); }
  // Runs `step` on the main thread and waits for it (a threaded painter), or
  // calls it (unthreaded); nothing once the painter is asked to stop.
  void OnMainThread(const std::function<void()>& step);
  // Calls `handler` with the painter as sender through OnMainThread.
  void DeliverHandler(const TNotifyEvent& handler);
  // The end of a threaded painter's run, served on the main thread: reports
  // a failure the run kept (`fatal`: one that left the run), and the image
  // lets go of the painter.
  void EndOnMainThread(std::exception_ptr fatal);

  bool Threaded() const;
  TGIFImage* SourceImage() const { return sourceImage; }
  TCanvas* TargetCanvas() const { return targetCanvas; }
  const TRect& TargetRect() const { return targetRect; }
  uint16_t Flags() const { return flags; }
  bool HasStarted() const { return hasStarted.load(std::memory_order_acquire); }
  // Whether one of its steps is running on the main thread now (a handler
  // that stops the painter must not wait for it). Main thread.
  bool InStep() const { return inStep; }
  // The failure a run kept, taken out (an unthreaded painter's caller
  // raises it).
  std::exception_ptr TakeKeptFailure() { return std::exchange(keptFailure, nullptr); }
  // The frame shown; a handler may set the next frame itself.
  int frameIndex = -1;
  // Sends a running painter back to its first frame (from a handler).
  std::atomic<bool> restartRequested{false};
  // The handler being delivered, for a handler that wants to know.
  const TNotifyEvent* currentHandler = nullptr;

  TNotifyEvent startHandler;
  TNotifyEvent paintHandler;
  TNotifyEvent afterPaintHandler;
  TNotifyEvent loopHandler;
  TNotifyEvent endHandler;

 private:
  using TimePoint = TPainterClock::TimePoint;

  // One pass over the frames; returns when the pass ends.
  void PlayPass(int& loops_left, int& loop_start, bool& loop_seen, int& delay);
  // Reads the frame's looping and control extensions.
  void ReadFrameExtensions(TGIFSubImage& frame, int& loops_left, int& loop_start, bool& loop_seen);
  // Waits out the delay (in GIF units) of the frame shown before `frame`.
  void WaitBefore(TGIFSubImage& frame, int delay);
  void WaitThreaded(int64_t wait_ms, bool endless);
  void WaitUnthreaded(int64_t wait_ms);
  // Renders the frame's bitmap before its turn.
  void RenderAhead(TGIFSubImage& frame);
  // The drawing steps (main thread).
  void PaintPlain();
  void PaintWithDisposal();
  void RestoreBackground(TGIFSubImage& frame);
  TGIFSubImage& CurrentFrame() const;
  void MakeBuffers();
  void ReportKeptFailure(std::exception_ptr fatal);

  TGIFImage* sourceImage;  // not owned: the image owns the painter
  TCanvas* targetCanvas;   // not owned
  TRect targetRect;
  uint16_t flags;
  int32_t speedPercent;
  std::shared_ptr<TPainterClock> clock;
  int currentDisposal = 1;
  int previousDisposal = 1;
  std::unique_ptr<TBitmap> savedArea;
  std::unique_ptr<TBitmap> composeArea;
  std::unique_ptr<TBitmap> backgroundBuffer;
  TColor backgroundColor = clWhite;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> hasStarted{false};
  bool launched = false;  // main thread only
  bool inStep = false;    // main thread only
  std::unique_ptr<TAutoResetEvent> wakeEvent;
  std::exception_ptr keptFailure;
  TimePoint lastTime;
  int64_t lag = 0;
};

}  // namespace mirelo
