// The animation painter: loop counts, delays and speeds, disposal methods,
// drawing while playing, stopping while a painter waits, failures on the
// painter's thread, and the pygif animations frame by frame. The test's own
// thread is the main thread and serves the painters' steps itself; the
// painters play on a clock of the test's, so delays are exact and no check
// depends on how fast the machine is.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gif/animation/gif_painter.h"
#include "gif/animation/painter_timing.h"
#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/main_thread_queue.h"
#include "platform/thread.h"
#include "tests/gif/model_test_support.h"
#include "tests/platform/main_thread_fixture.h"
#include "tests/support/bitmap_pixels.h"
#include "tests/support/fake_painter_clock.h"

namespace mirelo::testing {
namespace {

using std::chrono::milliseconds;
using ClockMode = FakePainterClock::Mode;

const TColor kCanvasColor = RGB(10, 20, 30);
// Long enough for any step of a loaded machine: only a failing test waits
// this long.
constexpr milliseconds kPatience{5000};

struct FrameSpec {
  int left, top, width, height;
  std::vector<TColor> colors;  // empty: no local table
  Bytes pixels;
  int delay = -1;  // -1: no graphic control extension
  int disposal = 1;
  int loop = -1;  // >= 0: a looping extension with this count before the frame
};

void AddFrame(TGIFImage& image, const FrameSpec& spec) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->ResizeTo(spec.left, spec.top, spec.width, spec.height);
  for (TColor c : spec.colors) frame->LocalColors().AppendColor(c);
  std::copy(spec.pixels.begin(), spec.pixels.end(), frame->ScanRow(0));
  if (spec.loop >= 0) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(frame.get());
    loop->loopCount = static_cast<uint16_t>(spec.loop);
    frame->Extensions().Add(std::move(loop));
  }
  if (spec.delay >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->SetDelay(static_cast<uint16_t>(spec.delay));
    control->SetDisposal(static_cast<uint8_t>(spec.disposal));
    frame->Extensions().Add(std::move(control));
  }
  image.AddFrame(std::move(frame));
}

std::unique_ptr<TGIFImage> MakeImage(const std::vector<FrameSpec>& frames) {
  auto image = std::make_unique<TGIFImage>();
  for (const FrameSpec& f : frames) AddFrame(*image, f);
  return image;
}

// One-pixel frames of a given colour covering the whole 1 × 1 screen.
std::vector<FrameSpec> Solid(const std::vector<TColor>& colors, int delay, int loop = -1) {
  std::vector<FrameSpec> frames;
  for (TColor c : colors) frames.push_back({0, 0, 1, 1, {c}, {0}, delay, 1, -1});
  if (!frames.empty()) frames[0].loop = loop;
  return frames;
}

// What an image's painter did, heard through its handlers (on this thread),
// with the image playing on `clock`.
struct Recorder {
  explicit Recorder(TGIFImage& image, ClockMode mode = ClockMode::kJumps)
      : image_(image), clock(std::make_shared<FakePainterClock>(mode)) {
    image.painterClock = clock;
    image.afterPaintHandler = [this](TObject* sender) {
      auto* painter = static_cast<TGIFPainter*>(sender);
      shown.push_back(painter->frameIndex);
      times.push_back(clock->Now());
      pictures.push_back(PixelsOf(*image_.RenderCache()));
      if (stopAfter > 0 && static_cast<int>(shown.size()) >= stopAfter) painter->RequestStop();
    };
    image.loopHandler = [this](TObject*) { ++loops; };
    image.endHandler = [this](TObject*) { ended = true; };
  }
  // Draws the image on a canvas of `size` and serves the painter's steps
  // until it has ended (or `kPatience` ran out).
  bool PlayToEnd(int width = 1, int height = 1) {
    Play(width, height);
    return MainThreadQueue().ServeUntil([this] { return image_.ActivePainter() == nullptr; }, kPatience);
  }
  void Play(int width = 1, int height = 1) {
    canvas = std::make_unique<TBitmap>(width, height, TPixelFormat::pf32bit);
    canvas->Canvas().Brush.color = kCanvasColor;
    canvas->Canvas().FillRect(Rect(0, 0, width, height));
    image_.Draw(canvas->Canvas(), Rect(0, 0, width, height));
  }
  // Serves the queue until `count` frames were shown.
  void ServeUntilShown(size_t count) {
    ASSERT_TRUE(MainThreadQueue().ServeUntil([&] { return shown.size() >= count; }, kPatience));
  }
  // Serves the queue until a painter is blocked in a wait of the clock.
  void ServeUntilWaiting() {
    ASSERT_TRUE(MainThreadQueue().ServeUntil([&] { return clock->Waiting() > 0; }, kPatience));
  }
  double Interval(size_t i) const { return Milliseconds(times.at(i) - times.at(i - 1)); }

  TGIFImage& image_;
  std::shared_ptr<FakePainterClock> clock;
  std::unique_ptr<TBitmap> canvas;
  std::vector<int> shown;
  std::vector<TPainterClock::TimePoint> times;
  std::vector<std::vector<TColor>> pictures;
  int loops = 0;
  bool ended = false;
  int stopAfter = 0;
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GIFPainterTest : public MainThreadTest {};

TEST(GIFPainterTiming, DelaysAndPlannedWaits) {
  struct Case {
    int delay;  // -1: no control extension
    bool threaded;
    int units;
  };
  const Case cases[] = {{-1, true, 10}, {0, true, 10},  {1, true, 3},       {2, false, 3},
                        {3, true, 3},   {50, true, 50}, {2000, true, 2000}, {2000, false, 1000}};
  for (const Case& c : cases) {
    TGIFImage image;
    AddFrame(image, {0, 0, 1, 1, {clRed}, {0}, c.delay, 1, -1});
    EXPECT_EQ(FrameDelayUnits(image.Frames().Frame(0), c.threaded), c.units) << c.delay << " " << c.threaded;
  }
  EXPECT_EQ(gif_timing::kMillisecondsPerDelayUnit, 10);
  // delay units, overrun, speed → wait
  EXPECT_EQ(PlannedWaitMilliseconds(50, 0, 100), 500);
  EXPECT_EQ(PlannedWaitMilliseconds(50, 0, 200), 250);
  EXPECT_EQ(PlannedWaitMilliseconds(50, 41, 100), 480);  // half the overrun, truncated
  EXPECT_EQ(PlannedWaitMilliseconds(3, -7, 100), 33);
  EXPECT_EQ(PlannedWaitMilliseconds(1, 0, 300), 3);  // 10 × 100 / 300 rounded
  EXPECT_EQ(PlannedWaitMilliseconds(1, 100, 100), -40);
}

TEST_F(GIFPainterTest, TwoFramesWithoutLoopExtensionPlayOnce) {
  auto image = MakeImage(Solid({clRed, clBlue}, 50));
  image->playbackPercent = 1000;  // 50 units: 50 ms
  Recorder record(*image);
  ASSERT_TRUE(record.PlayToEnd());
  EXPECT_EQ(record.shown, (std::vector<int>{0, 1}));
  EXPECT_TRUE(record.ended);
  EXPECT_EQ(record.Interval(1), 50.0);
  // The last frame stays, and a repaint shows it.
  EXPECT_EQ(PixelsOf(*image->RenderCache()), (std::vector<TColor>{clBlue}));
  TBitmap screen(2, 2, TPixelFormat::pf32bit);
  image->Draw(screen.Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(PixelsOf(screen), (std::vector<TColor>(4, clBlue)));
}

TEST_F(GIFPainterTest, LoopCountsAndWherePassesStart) {
  struct Case {
    std::vector<FrameSpec> frames;
    int stop_after;  // 0: plays to its end
    std::vector<int> shown;
    int loops;  // passes after the first
  };
  std::vector<FrameSpec> from_second = Solid({clRed, clBlue, clWhite}, 1);
  from_second[1].loop = 2;
  const Case cases[] = {
      {Solid({clRed, clBlue}, 1, 3), 0, {0, 1, 0, 1, 0, 1}, 2},
      // Count 0 plays until stopped.
      {Solid({clRed, clBlue}, 1, 0), 9, {0, 1, 0, 1, 0, 1, 0, 1, 0}, 4},
      {from_second, 0, {0, 1, 2, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    auto image = MakeImage(c.frames);
    image->playbackPercent = 1000;
    Recorder record(*image);
    record.stopAfter = c.stop_after;
    ASSERT_TRUE(record.PlayToEnd());
    EXPECT_EQ(record.shown, c.shown);
    EXPECT_EQ(record.loops, c.loops);
  }
}

TEST_F(GIFPainterTest, DelaysAndSpeedsAsMeasured) {
  struct Case {
    int speed;
    std::vector<int> delays;  // -1: no control extension
    std::vector<double> intervals_ms;
  };
  const Case cases[] = {
      {100, {1, -1, 1}, {30, 100}},   // 1 unit → 3 (30 ms); none → 10 (100 ms)
      {200, {10, 10}, {50}},          // twice as fast: 50 ms, not 100
      {-1, {100, 100, 100}, {0, 0}},  // no waiting at all
  };
  for (const Case& c : cases) {
    std::vector<FrameSpec> frames;
    for (int d : c.delays) frames.push_back({0, 0, 1, 1, {clRed}, {0}, d, 1, -1});
    auto image = MakeImage(frames);
    image->playbackPercent = c.speed;
    Recorder record(*image);
    ASSERT_TRUE(record.PlayToEnd());
    ASSERT_EQ(record.shown.size(), c.delays.size());
    for (size_t i = 1; i < record.shown.size(); ++i) EXPECT_EQ(record.Interval(i), c.intervals_ms[i - 1]) << i;
  }
}

TEST_F(GIFPainterTest, SlowFramesGiveBackHalfTheirOverrun) {
  // Frames of 50 ms whose drawing takes 40 ms of the clock: the next wait
  // is shortened by half the overrun.
  auto image = MakeImage(Solid({clRed, clBlue, clWhite}, 5));
  Recorder record(*image);
  image->paintHandler = [&](TObject*) { record.clock->Advance(milliseconds(40)); };
  ASSERT_TRUE(record.PlayToEnd());
  ASSERT_EQ(record.shown.size(), 3u);
  // Each frame comes 40 ms later than planned, so each wait is 50 − 40 / 2
  // = 30 ms, and 40 ms of drawing follow it.
  EXPECT_EQ(record.Interval(1), 70.0);
  EXPECT_EQ(record.Interval(2), 70.0);
}

TEST_F(GIFPainterTest, SpeedZeroShowsTheFirstFrameAndWaitsUntilStopped) {
  auto image = MakeImage(Solid({clRed, clBlue}, 1));
  image->playbackPercent = 0;
  Recorder record(*image, ClockMode::kHeld);
  record.Play();
  record.ServeUntilShown(1);
  // Blocked in a wait without an end: no other frame can come.
  record.ServeUntilWaiting();
  EXPECT_EQ(record.shown, (std::vector<int>{0}));
  image->StopAllPainters();
  // The stop woke the wait; the clock never moved.
  EXPECT_EQ(record.clock->WokenWaits(), 1);
  EXPECT_EQ(record.clock->Elapsed(), milliseconds(0));
  EXPECT_EQ(image->ActivePainter(), nullptr);
}

// A 3 × 1 screen: disposal of the first frames seen on the last picture.
TEST_F(GIFPainterTest, DisposalMethods) {
  struct Case {
    const char* name;
    std::vector<FrameSpec> frames;
    uint16_t flags;
    TColor backdrop;
    std::vector<std::vector<TColor>> pictures;
  };
  const uint16_t once = gif_defaults::kPaintFlags & ~gif_paint::kLoop;
  const uint16_t opaque = once & ~gif_paint::kTransparent;
  const TColor c = kCanvasColor;
  const std::vector<FrameSpec> restore_background = {{0, 0, 2, 1, {clRed}, {0, 0}, 1, 2, -1},
                                                     {2, 0, 1, 1, {clBlue}, {0}, 1, 1, -1}};
  const std::vector<FrameSpec> previous_after_keep = {{0, 0, 3, 1, {clRed}, {0, 0, 0}, 1, 1, -1},
                                                      {0, 0, 1, 1, {clBlue}, {0}, 1, 3, -1},
                                                      {2, 0, 1, 1, {clWhite}, {0}, 1, 1, -1}};
  const Case cases[] = {
      // With transparency the area shows what the canvas showed under it.
      {"disposal 2, transparent", restore_background, once, clNone, {{clRed, clRed, c}, {c, c, clBlue}}},
      // Without it, the background colour.
      {"disposal 2, opaque", restore_background, opaque, clLime, {{clRed, clRed, c}, {clLime, clLime, clBlue}}},
      // Frame 1 is drawn on the target only; frame 2 comes from the picture
      // before it.
      {"disposal 3 after 1",
       previous_after_keep,
       once,
       clNone,
       {{clRed, clRed, clRed}, {clBlue, clRed, clRed}, {clRed, clRed, clWhite}}},
  };
  for (const Case& k : cases) {
    auto image = MakeImage(k.frames);
    image->paintFlags = k.flags;
    image->backdropColor = k.backdrop;
    image->playbackPercent = 1000;
    Recorder record(*image);
    ASSERT_TRUE(record.PlayToEnd(3, 1)) << k.name;
    EXPECT_EQ(record.pictures, k.pictures) << k.name;
  }
}

TEST_F(GIFPainterTest, DrawingAgainWhilePlayingOnlyCopiesTheCache) {
  auto image = MakeImage(Solid({clRed, clBlue}, 1));
  image->playbackPercent = 0;  // stays on frame 0
  Recorder record(*image);
  record.Play(2, 2);
  record.ServeUntilShown(1);
  TGIFPainter* painter = image->ActivePainter();
  ASSERT_NE(painter, nullptr);
  for (const TRect& r : {Rect(0, 0, 2, 2), Rect(1, 1, 4, 3)}) {
    TBitmap other(4, 3, TPixelFormat::pf32bit);
    image->Draw(other.Canvas(), r);
    EXPECT_EQ(other.GetPixel(r.left, r.top), clRed);
    EXPECT_EQ(image->ActivePainter(), painter);
  }
  EXPECT_EQ(record.shown, (std::vector<int>{0}));
  image->StopAllPainters();
}

TEST_F(GIFPainterTest, ResetReplaceOrDestroyWhileWaitingWakesThePainter) {
  enum class Way { kReset, kReplace, kDestroy, kAddFrame };
  for (Way way : {Way::kReset, Way::kReplace, Way::kDestroy, Way::kAddFrame}) {
    auto image = MakeImage(Solid({clRed, clBlue}, 1000));  // 10 s each
    Recorder record(*image, ClockMode::kHeld);
    const std::shared_ptr<FakePainterClock> clock = record.clock;
    record.Play();
    record.ServeUntilShown(1);
    record.ServeUntilWaiting();
    ASSERT_NE(image->ActivePainter(), nullptr);
    switch (way) {
      case Way::kReset: image->Reset(); break;
      case Way::kReplace: {
        TGIFImage other;
        AddFrame(other, {0, 0, 1, 1, {clWhite}, {0}, -1, 1, -1});
        image->Assign(&other);
        break;
      }
      case Way::kDestroy: image.reset(); break;
      case Way::kAddFrame: AddFrame(*image, {0, 0, 1, 1, {clWhite}, {0}, -1, 1, -1}); break;
    }
    // Back without the 10 s passing on the painter's clock: the painter's
    // wait was woken, and the painter has ended.
    EXPECT_EQ(clock->WokenWaits(), 1) << static_cast<int>(way);
    EXPECT_EQ(clock->Elapsed(), milliseconds(0)) << static_cast<int>(way);
    EXPECT_EQ(clock->Waiting(), 0) << static_cast<int>(way);
    if (image) {
      EXPECT_EQ(image->ActivePainter(), nullptr);
    }
  }
  EXPECT_EQ(TThread::ReleasedThreadCount(), 0);
}

TEST_F(GIFPainterTest, AHandlerThatDestroysTheImageEndsThePainterWithIt) {
  // The image owns its painter; the painter's run holds it until it ends,
  // without touching the image again.
  auto image = MakeImage(Solid({clRed, clBlue, clWhite}, 1, 0));  // loops for ever
  image->painterClock = std::make_shared<FakePainterClock>(ClockMode::kJumps);
  int shown = 0;
  bool ended = false;
  image->afterPaintHandler = [&](TObject*) {
    if (++shown == 2) image.reset();
  };
  image->endHandler = [&](TObject*) { ended = true; };
  TBitmap canvas(1, 1, TPixelFormat::pf32bit);
  image->Draw(canvas.Canvas(), Rect(0, 0, 1, 1));
  ASSERT_TRUE(MainThreadQueue().ServeUntil([] { return TThread::ReleasedThreadCount() == 0; }, kPatience));
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(ended);  // nothing is delivered once the image is gone
}

TEST_F(GIFPainterTest, AFailureOnThePainterThreadIsReportedOnceAndEndsIt) {
  // A handler that raises on the main thread fails the painter's step.
  auto image = MakeImage(Solid({clRed, clBlue, clWhite}, 1, 0));
  image->playbackPercent = 1000;
  image->paintHandler = [](TObject* sender) {
    if (static_cast<TGIFPainter*>(sender)->frameIndex == 1) throw Exception("frame 1 refused");
  };
  std::vector<std::string> warnings;
  image->warningHandler = [&](TObject* sender, int severity, const std::string& message) {
    EXPECT_NE(dynamic_cast<TGIFPainter*>(sender), nullptr);
    EXPECT_EQ(severity, kPainterFailureSeverity);
    warnings.push_back(message);
  };
  Recorder record(*image);
  ASSERT_TRUE(record.PlayToEnd());
  EXPECT_EQ(warnings, (std::vector<std::string>{"frame 1 refused"}));
  EXPECT_EQ(record.shown, (std::vector<int>{0}));
}

TEST_F(GIFPainterTest, UnthreadedPainterPlaysInsideTheDraw) {
  auto image = MakeImage(Solid({clRed, clBlue, clWhite}, 1, 3));
  image->paintFlags = gif_defaults::kPaintFlags & ~gif_paint::kThreaded;
  image->playbackPercent = 1000;
  Recorder record(*image);
  record.Play(2, 1);
  // Count 3 plays three passes even inside the draw; the draw shows the end.
  EXPECT_EQ(record.shown.size(), 9u);
  EXPECT_EQ(image->ActivePainter(), nullptr);
  EXPECT_EQ(record.canvas->GetPixel(1, 0), clWhite);
}

TEST_F(GIFPainterTest, FramesRenderedAheadWhileTheMainThreadRendersThemToo) {
  // Many frames played without waiting, while this thread asks for their
  // bitmaps between steps: every frame is rendered once (run under TSan).
  std::vector<FrameSpec> frames;
  for (int i = 0; i < 24; ++i)
    frames.push_back({0, 0, 48, 48, {clRed, clBlue, clWhite}, MakePixels(48 * 48, 3, Pattern::kNoise, i), 1, 1, -1});
  frames[0].loop = 0;
  auto image = MakeImage(frames);
  image->playbackPercent = -1;
  Recorder record(*image);
  record.stopAfter = 60;
  record.Play(48, 48);
  std::vector<std::shared_ptr<TBitmap>> seen(frames.size());
  while (image->ActivePainter() != nullptr) {
    for (int i = static_cast<int>(frames.size()) - 1; i >= 0; --i) {
      std::shared_ptr<TBitmap> bitmap = image->Frames().Frame(i).EnsureBitmap();
      if (seen[i] == nullptr) seen[i] = bitmap;
      EXPECT_EQ(bitmap, seen[i]);
      MainThreadQueue().ServePending();
    }
  }
  EXPECT_EQ(record.shown.size(), 60u);
}

// The pygif suite's animations: after every frame that stays on screen (one
// with a delay, or every frame when none has one) renderCache holds the
// reference picture; pixels the reference leaves transparent show the
// canvas under the image.
TEST_F(GIFPainterTest, PygifAnimationsFrameByFrame) {
  const std::string dir = std::string(MIRELO_CORPORA) + "/gif/pygif-test-suite/";
  struct Case {
    const char* file;
    const char* reference;  // prefix of the .N.rgba pictures
  };
  const Case cases[] = {
      {"animation", "animation"},
      {"animation-speed", "animation"},
      {"animation-no-delays", "animation"},
      {"animation-zero-delays", "animation"},
      {"animation-multi-image", "animation-fill"},
      {"animation-multi-image-explicit-zero-delay", "animation-fill"},
      {"dispose-none", "animation-fill"},
      {"dispose-keep", "animation-fill"},
      {"dispose-restore-background", "animation-erase"},
      {"dispose-restore-previous", "animation"},
  };
  for (const Case& c : cases) {
    TGIFImage image;
    image.LoadFromFile(dir + c.file + ".gif");
    image.paintFlags = gif_defaults::kPaintFlags & ~gif_paint::kLoop;
    image.playbackPercent = -1;
    Recorder record(image);
    ASSERT_TRUE(record.PlayToEnd(image.Width(), image.Height())) << c.file;
    // The pictures that stay on screen.
    std::vector<std::vector<TColor>> shown;
    bool any_delay = false;
    for (int i = 0; i < image.Frames().Count(); ++i) {
      const TGIFGraphicControlExtension* control = image.Frames().Frame(i).ControlBlock();
      any_delay = any_delay || (control != nullptr && control->Delay() > 0);
    }
    ASSERT_EQ(record.pictures.size(), static_cast<size_t>(image.Frames().Count())) << c.file;
    for (int i = 0; i < image.Frames().Count(); ++i) {
      const TGIFGraphicControlExtension* control = image.Frames().Frame(i).ControlBlock();
      if (!any_delay || (control != nullptr && control->Delay() > 0)) shown.push_back(record.pictures[i]);
    }
    ASSERT_EQ(shown.size(), 4u) << c.file;  // every file shows four pictures
    std::vector<std::vector<TColor>> expected;
    for (size_t n = 0; n < shown.size(); ++n) {
      const Bytes rgba = ReadFile(dir + c.reference + "." + std::to_string(n) + ".rgba");
      std::vector<TColor> picture;
      for (size_t p = 0; p + 3 < rgba.size(); p += 4)
        picture.push_back(rgba[p + 3] == 0 ? kCanvasColor : RGB(rgba[p], rgba[p + 1], rgba[p + 2]));
      expected.push_back(picture);
    }
    EXPECT_EQ(shown, expected) << c.file;
  }
}

}  // namespace
}  // namespace mirelo::testing
