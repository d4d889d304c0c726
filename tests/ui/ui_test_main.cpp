// Runs the window tests inside one Qt application on the offscreen platform,
// with the picture formats registered and the main thread's call queue
// served from the event loop, as the program does at start-up.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <string>

#include "core/formats.h"
#include "tests/ui/scripted_dialogs.h"
#include "ui/main_thread_calls.h"

namespace mirelo::testing {

int ScriptedDialogs::ShowModal(QDialog& dialog) {
  dialog.show();
  if (modal_script)
    modal_script(dialog);
  else
    dialog.reject();  // the title bar's close box
  const int result = dialog.result();
  dialog.hide();
  return result;
}

ScriptedDialogs& EventLoopDialogs() {
  static ScriptedDialogs dialogs;
  return dialogs;
}

}  // namespace mirelo::testing

namespace {

QtMessageHandler qt_handler = nullptr;

// The offscreen platform warns about window features it lacks; those
// warnings say nothing about the program.
void QuietPlatformWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains("This plugin does not support")) return;
  if (qt_handler != nullptr) qt_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt wants a private runtime folder; make one when the caller gave none.
  std::string runtime;
  if (::getenv("XDG_RUNTIME_DIR") == nullptr) {
    runtime = "/tmp/mirelo-ui-tests-XXXXXX";
    if (::mkdtemp(runtime.data()) != nullptr) {
      ::chmod(runtime.c_str(), 0700);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    } else {
      runtime.clear();
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  qt_handler = qInstallMessageHandler(QuietPlatformWarnings);
  QApplication application(argc, argv);
  QApplication::setApplicationName("Mirelo");
  mirelo::RegisterImageFormats();
  mirelo::QtMainThreadCalls main_thread_calls(mirelo::testing::EventLoopDialogs());
  const int status = RUN_ALL_TESTS();
  main_thread_calls.Shutdown();
  mirelo::UnregisterImageFormats();
  if (!runtime.empty()) ::rmdir(runtime.c_str());
  return status;
}
