#include "ui/main_thread_calls.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/main_thread_queue.h"
#include "platform/thread.h"
#include "ui/dialog_service.h"

namespace mirelo {

QtMainThreadCalls::QtMainThreadCalls(DialogService& dialogs)
    : dialogs_(dialogs), wake_up_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_up_ < 0) throw Exception(std::string("cannot make the main thread's wake-up: ") + std::strerror(errno));
  notifier_ = std::make_unique<QSocketNotifier>(wake_up_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    eventfd_t posts = 0;
    ::eventfd_read(wake_up_, &posts);  // back to 0 before serving: a later post wakes again
    Serve();
  });
  MainThreadQueue().Open();
  // Runs on the posting worker.
  MainThreadQueue().SetWakeUp([fd = wake_up_] { ::eventfd_write(fd, 1); });
}

QtMainThreadCalls::~QtMainThreadCalls() {
  Shutdown();
  MainThreadQueue().SetWakeUp(nullptr);  // no worker writes to the descriptor after this
  notifier_.reset();
  ::close(wake_up_);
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
