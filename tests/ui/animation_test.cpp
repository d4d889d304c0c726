// An animated GIF in the result pane plays from the image's change reports
// alone, the window answers clicks while it plays, and closing the window
// with a painter running ends it at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QToolButton>
#include <memory>
#include <set>

#include "gif/gifimage.h"
#include "platform/thread.h"
#include "ui/Pictra_f.h"
#include "ui/image_pane.h"
#include "tests/ui/main_window_fixture.h"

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

// Runs the event loop for `ms` milliseconds.
void RunEvents(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class AnimationTest : public MainWindowTest {
 protected:
  // Opens the window with the animation in the result pane and runs the
  // event loop until the pane has shown both colours.
  TImage& PlayInResultPane() {
    const std::string path = Folder("gifs") + "/anim.gif";
    WriteAnimation(path);
    TImage* pane = Open().img_OutPicture;
    pane->Picture().LoadFromFile(path);
    std::set<QRgb> colours;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && colours.size() < 2) {
      RunEvents(30);
      colours.insert(pane->grab().toImage().pixel(pane->width() / 2, pane->height() / 2));
    }
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    return *pane;
  }
};

TEST_F(AnimationTest, PlaysInTheResultPaneWhileTheWindowAnswersAndEndsWithIt) {
  TImage& pane = PlayInResultPane();
  TForm1& form = *form_;
  // Only the event loop runs now: the painter's change reports repaint the
  // pane, about ten frames in half a second.
  PaintCounter counter;
  pane.installEventFilter(&counter);
  RunEvents(500);
  pane.removeEventFilter(&counter);
  EXPECT_GE(counter.paints, 4);

  // A click is answered while it plays.
  const bool grayscale = form.spbtn_ImgGrayscale->isChecked();
  form.spbtn_ImgGrayscale->click();
  QApplication::processEvents();
  EXPECT_NE(form.spbtn_ImgGrayscale->isChecked(), grayscale);

  // Closing the window with the painter running.
  EXPECT_EQ(TThread::ReleasedThreadCount(), 1);
  form.close();
  QElapsedTimer closing;
  closing.start();
  form_.reset();
  EXPECT_LT(closing.elapsed(), 100);
  EXPECT_EQ(TThread::ReleasedThreadCount(), 0);
}

TEST_F(AnimationTest, ProgramShutDownEndsThePainterBeforeTheWindowGoes) {
  TImage& pane = PlayInResultPane();
  // What the program does once its event loop has returned.
  QElapsedTimer stopping;
  stopping.start();
  TThread::EndReleasedThreads();
  EXPECT_LT(stopping.elapsed(), 100);
  EXPECT_EQ(TThread::ReleasedThreadCount(), 0);
  // The last frame drawn stays in the pane.
  EXPECT_TRUE(pane.ShowsPicture());
  const QRgb shown = pane.grab().toImage().pixel(pane.width() / 2, pane.height() / 2);
  EXPECT_TRUE(shown == qRgb(255, 0, 0) || shown == qRgb(0, 0, 255));
  form_.reset();
}

}  // namespace
}  // namespace mirelo::testing
