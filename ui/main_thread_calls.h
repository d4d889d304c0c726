// Serves the main thread's call queue (platform/main_thread_queue.h) from
// Qt's event loop: the GUI thread is the main thread, and a step a worker
// hands over is run there by a queued invocation, between the window's own
// events.
//
// Shut-down order: after the event loop has returned and before the windows
// are destroyed, Shutdown() stops every self-freeing worker (a painter) and
// serves its pending steps while the windows still exist, then closes the
// queue, so a straggler's later step is refused (its Synchronize raises
// EMainThreadClosed) rather than run against destroyed windows. This object
// goes before the QApplication; its destruction removes the wake-up.
#pragma once

#include <QObject>

namespace mirelo {

class DialogService;

class QtMainThreadCalls {
 public:
  // Opens the queue on the calling (GUI) thread and installs the wake-up. An
  // error a served call lets out goes to `dialogs`' error box.
  explicit QtMainThreadCalls(DialogService& dialogs);
  ~QtMainThreadCalls();
  QtMainThreadCalls(const QtMainThreadCalls&) = delete;
  QtMainThreadCalls& operator=(const QtMainThreadCalls&) = delete;

  void Shutdown();

 private:
  void Serve();

  DialogService& dialogs_;
  QObject receiver_;  // queued invocations land here; pending ones go with it
  bool shut_down_ = false;
};

}  // namespace mirelo
