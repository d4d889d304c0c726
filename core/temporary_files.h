// The temporary files that conversions are writing: a file is written under a
// short hidden name in the output folder and renamed over its target when it
// is complete. The names in flight are kept in one registry so that a process
// ended by a signal can remove them before it goes.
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

// Removes the temporary and forgets it.
void DiscardTemporaryFile(const std::string& path);

// Removes every registered temporary and keeps the registry locked, so that
// no temporary is made or committed afterwards: for a process about to end.
// Runs on an ordinary thread (not in a signal handler).
void RemoveTemporaryFilesForExit();

// The temporaries in flight (for tests).
size_t TemporaryFilesInFlight();

}  // namespace mirelo
