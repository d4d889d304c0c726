// The files that conversions are writing. Where the file system allows it an
// output is written as an unnamed file in the output folder and linked into
// place only once it is complete, so that no end of the process, not even
// SIGKILL, leaves anything behind. Elsewhere it is written under a short
// hidden name and renamed over its target when complete. The names in flight
// are kept in one registry, so that a process ended by a signal can remove
// them before it goes.
#pragma once

#include <string>

namespace mirelo {

// Creates a new, empty file ".mirelo-XXXXXX" (six random letters or digits)
// in `folder`, with the mode a new file gets (0666 less the umask), and
// registers it. Returns its descriptor and sets `path`, or returns -1 with
// errno set. The name is short so that any target name the file system
// accepts can be written this way.
int CreateTemporaryFile(const std::string& folder, std::string& path);

// Renames the temporary over `target` and forgets it. False, with errno set,
// when the rename failed; the temporary is then still registered.
bool CommitTemporaryFile(const std::string& path, const std::string& target);

// Removes the temporary and forgets it; nothing for an empty path.
void DiscardTemporaryFile(const std::string& path);

// Creates the new file for an output in `folder`: unnamed where the file
// system allows it (`path` is then empty), otherwise as CreateTemporaryFile.
// Returns its descriptor, or -1 with errno set.
int CreateOutputFile(const std::string& folder, std::string& path);

// Puts a complete file made by CreateOutputFile in `target`'s place. An
// unnamed file, whose descriptor `fd` must still be open, is linked in: as
// `target` when that name is free, otherwise under a temporary name renamed
// over it at once (under the registry's lock: a removal for exit waits). A named file is committed as
// CommitTemporaryFile does (`fd` unused). False with errno set when that
// failed; nothing is then left under a temporary name by an unnamed file.
bool CommitOutputFile(int fd, const std::string& path, const std::string& target);

// Removes every registered temporary and keeps the registry locked, so that
// no temporary is made or committed afterwards: for a process about to end.
// Runs on an ordinary thread (not in a signal handler).
void RemoveTemporaryFilesForExit();

// The temporaries in flight (for tests).
size_t TemporaryFilesInFlight();

}  // namespace mirelo
