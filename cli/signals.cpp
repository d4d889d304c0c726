#include "cli/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "core/temporary_files.h"

namespace mirelo::cli {

namespace {

// Sent to the process: blocked in every thread and taken by the waiting one.
constexpr int kSentToTheProcess[] = {SIGINT, SIGTERM, SIGHUP};
// Sent to the thread that wrote, which must not block them (a blocked one
// would stay pending on that thread, out of the waiting thread's reach): a
// handler passes them on to the waiting thread.
constexpr int kSentToTheWriter[] = {SIGPIPE, SIGXFSZ};

// The thread that waits: set once, before the handlers are installed.
pthread_t waiting_thread;

// Those of `signals` not ignored from the start (as under nohup): a blocked
// signal stays pending even when ignored, and sigwait would take it.
template <size_t N>
sigset_t NotIgnored(const int (&signals)[N]) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : signals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal_number);
  }
  return set;
}

// Only async-signal-safe calls here.
extern "C" void PassOn(int signal_number) { pthread_kill(waiting_thread, signal_number); }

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
  const sigset_t to_process = NotIgnored(kSentToTheProcess);
  const sigset_t to_writer = NotIgnored(kSentToTheWriter);
  sigset_t waited = to_process;
  for (const int signal_number : kSentToTheWriter)
    if (sigismember(&to_writer, signal_number) == 1) sigaddset(&waited, signal_number);
  // The waiting thread starts with all of them blocked; this thread (and so
  // every thread it starts later) keeps only those sent to the process.
  pthread_sigmask(SIG_BLOCK, &waited, nullptr);
  std::thread waiter(WaitAndEnd, waited);
  waiting_thread = waiter.native_handle();
  waiter.detach();
  pthread_sigmask(SIG_UNBLOCK, &to_writer, nullptr);
  struct sigaction pass_on {};
  pass_on.sa_handler = PassOn;
  sigemptyset(&pass_on.sa_mask);
  pass_on.sa_flags = SA_RESTART;
  for (const int signal_number : kSentToTheWriter)
    if (sigismember(&to_writer, signal_number) == 1) sigaction(signal_number, &pass_on, nullptr);
}

}  // namespace mirelo::cli
