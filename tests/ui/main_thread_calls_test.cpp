// The main thread's call queue in the window program: a worker's steps and
// its end notification run on the GUI thread from Qt's event loop, and an
// error a served call lets out reaches the error box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "tests/support/function_thread.h"
#include "tests/ui/scripted_dialogs.h"

namespace mirelo {
namespace {

using testing::FunctionThread;

struct Observed {
  bool on_gui_thread = false;
  bool inside_event_loop = false;
};

// Runs `loop` until `quit` is called, at most 10 s; false when it timed out.
bool RunLoop(QEventLoop& loop) {
  bool timed_out = false;
  QTimer::singleShot(10000, &loop, [&] {
    timed_out = true;
    loop.quit();
  });
  loop.exec();
  return !timed_out;
}

TEST(MainThreadCalls, AWorkersStepsRunOnTheGuiThreadFromTheEventLoop) {
  QEventLoop loop;
  const auto observe = [&loop] {
    return Observed{QThread::currentThread() == QCoreApplication::instance()->thread(), loop.isRunning()};
  };
  Observed step;
  Observed end;
  int steps = 0;
  FunctionThread thread([&](FunctionThread& self) {
    for (int i = 0; i < 3; ++i)
      self.Synchronize([&] {
        step = observe();
        ++steps;
      });
  });
  thread.OnTerminate = [&](TObject*) {
    end = observe();
    loop.quit();
  };
  thread.Launch();
  ASSERT_TRUE(RunLoop(loop));
  thread.WaitFor();
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(step.on_gui_thread);
  EXPECT_TRUE(step.inside_event_loop);
  EXPECT_TRUE(end.on_gui_thread);
  EXPECT_TRUE(end.inside_event_loop);
}

TEST(MainThreadCalls, AnErrorOfAServedCallGoesToTheErrorBox) {
  auto& dialogs = testing::EventLoopDialogs();
  dialogs.errors.clear();
  QEventLoop loop;
  FunctionThread thread([](FunctionThread&) {});
  thread.OnTerminate = [&](TObject*) {
    loop.quit();
    throw EInvalidOperation("終了通知の失敗");
  };
  thread.Launch();
  ASSERT_TRUE(RunLoop(loop));
  thread.WaitFor();
  EXPECT_EQ(dialogs.errors, std::vector<std::string>{"終了通知の失敗"});
}

}  // namespace
}  // namespace mirelo
