// An animated GIF in the result pane plays from the image's change reports
// alone, the window answers clicks while it plays, and closing the window
// with a painter running wakes it from its wait and ends it. The animation
// plays on a clock of the test's, which moves only when the test says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>

#include "gif/gifimage.h"
#include "platform/thread.h"
#include "tests/support/fake_painter_clock.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/Pictra_f.h"
#include "ui/image_pane.h"

namespace mirelo::testing {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Red and blue 4 × 4 frames, 50 ms each, looping for ever.
void WriteAnimation(const std::string& path) {
  TGIFImage image;
  for (TColor color : {clRed, clBlue}) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->ResizeTo(0, 0, 4, 4);
    frame->LocalColors().AppendColor(color);
    if (image.Frames().Count() == 0) frame->Extensions().Add(std::make_unique<TGIFAppExtNSLoop>(frame.get()));
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->SetDelay(5);
    frame->Extensions().Add(std::move(control));
    image.AddFrame(std::move(frame));
  }
  image.SaveToFile(path);
}

// Runs the event loop until `done()` holds; false when it did not come
// within a patience that only a failing test uses up.
bool RunEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer patience;
  patience.start();
  while (!done()) {
    if (patience.elapsed() > 5000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

QRgb CentreOf(TImage& pane) { return pane.grab().toImage().pixel(pane.width() / 2, pane.height() / 2); }

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

class AnimationTest : public MainWindowTest {
 protected:
  // Opens the window with the animation in the result pane, playing on
  // `clock`, and runs the event loop until the pane shows the first frame.
  TImage& PlayInResultPane() {
    const std::string path = Folder("gifs") + "/anim.gif";
    WriteAnimation(path);
    TImage* pane = Open().img_OutPicture;
    pane->Picture().LoadFromFile(path);
    auto* image = dynamic_cast<TGIFImage*>(pane->Picture().Graphic());
    EXPECT_NE(image, nullptr);
    if (image != nullptr) image->painterClock = clock;
    EXPECT_TRUE(RunEventsUntil([&] { return CentreOf(*pane) == kRed; }));
    return *pane;
  }
  // Once the painter waits out the frame shown, moves the clock to the
  // frame's end and runs the event loop until the pane shows `colour`.
  void NextFrameShows(TImage& pane, QRgb colour) {
    ASSERT_TRUE(RunEventsUntil([&] { return clock->Waiting() > 0; }));
    clock->Advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(RunEventsUntil([&] { return CentreOf(pane) == colour; }));
  }

  std::shared_ptr<FakePainterClock> clock = std::make_shared<FakePainterClock>(FakePainterClock::Mode::kHeld);
};

TEST_F(AnimationTest, PlaysInTheResultPaneWhileTheWindowAnswersAndEndsWithIt) {
  TImage& pane = PlayInResultPane();
  TForm1& form = *form_;
  // Only the event loop runs now: each frame the clock reaches repaints the
  // pane through the painter's change reports.
  PaintCounter counter;
  pane.installEventFilter(&counter);
  for (int frame = 1; frame <= 10; ++frame) NextFrameShows(pane, frame % 2 == 1 ? kBlue : kRed);
  pane.removeEventFilter(&counter);
  EXPECT_GE(counter.paints, 10);

  // A click is answered while it plays.
  const bool grayscale = form.spbtn_ImgGrayscale->isChecked();
  form.spbtn_ImgGrayscale->click();
  QApplication::processEvents();
  EXPECT_NE(form.spbtn_ImgGrayscale->isChecked(), grayscale);

  // Closing the window while the painter waits out a frame the clock will
  // not reach: the close wakes it, and it has ended when the close returns.
  ASSERT_TRUE(RunEventsUntil([&] { return clock->Waiting() > 0; }));
  EXPECT_EQ(TThread::ReleasedThreadCount(), 1);
  form.close();
  form_.reset();
  EXPECT_EQ(clock->WokenWaits(), 1);
  EXPECT_EQ(clock->Waiting(), 0);
  EXPECT_EQ(TThread::ReleasedThreadCount(), 0);
}

TEST_F(AnimationTest, ProgramShutDownEndsThePainterBeforeTheWindowGoes) {
  TImage& pane = PlayInResultPane();
  NextFrameShows(pane, kBlue);
  ASSERT_TRUE(RunEventsUntil([&] { return clock->Waiting() > 0; }));
  // What the program does once its event loop has returned: the painter is
  // woken from its wait and ends.
  TThread::EndReleasedThreads();
  EXPECT_EQ(clock->WokenWaits(), 1);
  EXPECT_EQ(TThread::ReleasedThreadCount(), 0);
  // The last frame drawn stays in the pane.
  EXPECT_TRUE(pane.ShowsPicture());
  EXPECT_EQ(CentreOf(pane), kBlue);
  form_.reset();
}

}  // namespace
}  // namespace mirelo::testing
