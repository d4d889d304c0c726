// Ending on a signal without leaving temporary files behind.
#pragma once

namespace mirelo::cli {

// Covers SIGINT, SIGTERM and SIGHUP (sent to the process), and SIGPIPE
// (standard output read by a program that has gone, as `| head`) and SIGXFSZ
// (a file past `ulimit -f`), which the system sends to the thread that
// wrote. A thread started here waits for them; when one comes, it removes
// the temporary files in flight and ends the process with the signal's own
// default action, so the parent sees the signal as the cause (a shell's
// status 128 + its number). A signal that was ignored when the program
// started stays ignored (a write then fails with EPIPE or EFBIG instead).
// Call before starting any other thread.
void RemoveTemporariesOnSignals();

}  // namespace mirelo::cli
