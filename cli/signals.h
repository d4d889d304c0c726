// Ending on SIGINT, SIGTERM or SIGHUP without leaving temporary files behind.
#pragma once

namespace mirelo::cli {

// Blocks the three signals in the calling thread (so in every thread it
// starts afterwards) and starts a thread that waits for them. When one comes,
// that thread removes the temporary files in flight and ends the process
// with the signal's own default action, so the parent sees the signal as
// the cause (a shell's status 128 + its number). A signal that was ignored
// when the program started stays ignored. Call before starting any other
// thread.
void RemoveTemporariesOnSignals();

}  // namespace mirelo::cli
