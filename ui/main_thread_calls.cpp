#include "ui/main_thread_calls.h"

#include <QMetaObject>

#include "platform/main_thread_queue.h"
#include "platform/thread.h"
#include "ui/dialog_service.h"

namespace mirelo {

QtMainThreadCalls::QtMainThreadCalls(DialogService& dialogs) : dialogs_(dialogs) {
  MainThreadQueue().Open();
  // Runs on the posting worker: it only queues an event for the GUI thread.
  MainThreadQueue().SetWakeUp(
      [this] { QMetaObject::invokeMethod(&receiver_, [this] { Serve(); }, Qt::QueuedConnection); });
}

QtMainThreadCalls::~QtMainThreadCalls() {
  Shutdown();
  MainThreadQueue().SetWakeUp(nullptr);
}

void QtMainThreadCalls::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  TThread::EndReleasedThreads();
  MainThreadQueue().Close();
}

void QtMainThreadCalls::Serve() {
  // A posted call that fails leaves the rest queued: report it and go on.
  for (bool served = false; !served;)
    RunHandler(dialogs_, nullptr, [&] {
      MainThreadQueue().ServePending();
      served = true;
    });
}

}  // namespace mirelo
