#include "cli/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "core/temporary_files.h"

namespace mirelo::cli {

namespace {

// The three, less those ignored from the start (as under nohup): a blocked
// signal stays pending even when ignored, and sigwait would take it.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal_number);
  }
  return set;
}

// Waits on an ordinary thread, not in a handler: removing the files takes
// the temporaries' lock, which a handler could not do safely.
[[noreturn]] void WaitAndEnd(sigset_t set) {
  int signal_number = 0;
  while (sigwait(&set, &signal_number) != 0) {
  }
  RemoveTemporaryFilesForExit();
  ::signal(signal_number, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);  // not reached: the default action ends the process
}

}  // namespace

void RemoveTemporariesOnSignals() {
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(WaitAndEnd, set).detach();
}

}  // namespace mirelo::cli
