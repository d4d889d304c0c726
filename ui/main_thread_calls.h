// Serves the main thread's call queue (platform/main_thread_queue.h) from
// Qt's event loop: the GUI thread is the main thread, and a step a worker
// hands over is run there between the window's own events. A worker's post
// only adds one to an eventfd that the event loop watches: nothing but the
// queue itself, under its own lock, passes from the worker to the GUI thread
// (no event or slot object made on the worker, whose hand-over inside Qt a
// thread checker could not follow), and posts that come together are served
// together.
//
// Shut-down order: after the event loop has returned and before the windows
// are destroyed, Shutdown() stops every self-freeing worker (a painter) and
// serves its pending steps while the windows still exist, then closes the
// queue, so a straggler's later step is refused (its Synchronize raises
// EMainThreadClosed) rather than run against destroyed windows. This object
// goes before the QApplication; its destruction removes the wake-up, and
// wake-ups not yet seen go with it.
#pragma once

#include <QSocketNotifier>
#include <memory>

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
  int wake_up_ = -1;  // the eventfd a post adds to
  std::unique_ptr<QSocketNotifier> notifier_;
  bool shut_down_ = false;
};

}  // namespace mirelo
