// CPU time of the window process while an animated GIF plays in an image
// pane, against the same pane showing the same file as a still picture in
// the same run. Usage: animation_cpu [seconds per phase] (default 10);
// QT_QPA_PLATFORM=offscreen works.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gif/gifimage.h"
#include "platform/thread.h"
#include "ui/dialog_service.h"
#include "ui/image_pane.h"
#include "ui/main_thread_calls.h"

namespace {

using namespace mirelo;

constexpr int kFrames = 10;
constexpr int kDelayUnits = 10;  // 100 ms a frame
constexpr int kWidth = 320;
constexpr int kHeight = 240;

std::unique_ptr<TGIFImage> MakeAnimation() {
  auto image = std::make_unique<TGIFImage>();
  for (int f = 0; f < kFrames; ++f) {
    auto frame = std::make_unique<TGIFSubImage>(image.get());
    frame->ResizeTo(0, 0, kWidth, kHeight);
    for (int c = 0; c < 256; ++c)
      frame->LocalColors().AppendColor(
          RGB(static_cast<uint8_t>(c), static_cast<uint8_t>(c * 7 + f * 25), static_cast<uint8_t>(255 - c)));
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = frame->ScanRow(y);
      for (int x = 0; x < kWidth; ++x) row[x] = static_cast<uint8_t>((x + y + 13 * f) & 0xFF);
    }
    if (f == 0) frame->Extensions().Add(std::make_unique<TGIFAppExtNSLoop>(frame.get()));
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->SetDelay(kDelayUnits);
    frame->Extensions().Add(std::move(control));
    image->AddFrame(std::move(frame));
  }
  return image;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Shows `image` in the pane and returns the CPU share over `seconds`.
double Measure(TImage& pane, std::unique_ptr<TGIFImage> image, int seconds) {
  pane.Picture().SetGraphic(std::move(image));
  QApplication::processEvents();
  const double cpu_start = CpuSeconds();
  QElapsedTimer timer;
  timer.start();
  // The event loop as the program runs it: asleep until something happens.
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double share = (CpuSeconds() - cpu_start) / (static_cast<double>(timer.elapsed()) / 1000.0);
  pane.Picture().Assign(nullptr);
  return share;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  double still = 0;
  double playing = 0;
  {
    QApplication application(argc, argv);
    QtDialogService dialogs;
    QtMainThreadCalls main_thread_calls(dialogs);
    TImage pane(dialogs);
    pane.resize(640, 480);
    pane.show();
    auto still_image = MakeAnimation();
    still_image->paintFlags &= static_cast<uint16_t>(~gif_paint::kAnimate);
    still = Measure(pane, std::move(still_image), seconds);
    playing = Measure(pane, MakeAnimation(), seconds);
    main_thread_calls.Shutdown();
  }
  std::printf("pane %dx%d, %d frames of %dx%d at %d ms, %d s each\n", 640, 480, kFrames, kWidth, kHeight,
              kDelayUnits * 10, seconds);
  std::printf("still picture: %.2f %% CPU\nanimation:     %.2f %% CPU\n", still * 100, playing * 100);
  return 0;
}
