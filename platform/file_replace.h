// Replacing a whole file without ever leaving it half written: the new bytes
// go to a hidden file beside it, which takes its name only once it is
// complete and on disk.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace mirelo {

// Creates a new, empty file ".mirelo-XXXXXX" (six random letters or digits)
// in `folder`, with the mode a new file gets (0666 less the umask), and
// returns its descriptor, or -1 with errno set. The name is short so that it
// fits wherever a final name fits, and hidden so that file lists never show it.
int CreateTemporaryIn(const std::string& folder, std::string& temporary);

// Opens a new file in `folder` that has no name yet (O_TMPFILE), with the
// mode a new file gets, for writing. Should the process end before it is
// linked, however it ends, the system drops it: nothing is left behind.
// Returns -1 with errno set where the file system (or a system without
// /proc) does not allow it; the caller then uses a named temporary.
int CreateUnnamedIn(const std::string& folder);
// Gives the unnamed file open as `fd` the name `path`; fails (EEXIST) when
// the name is taken, replacing nothing.
bool LinkUnnamed(int fd, const std::string& path);
// Gives it a new name ".mirelo-XXXXXX" in `folder` (set in `temporary`),
// for replacing a file by rename.
bool LinkUnnamedUnderTemporaryName(int fd, const std::string& folder, std::string& temporary);

// Gives the file open as `fd` the permission bits (0777) of the file it
// replaces, and its owner and group where we may set them (as root). The
// set-user-id, set-group-id and sticky bits are never carried over. False
// when a step failed.
bool KeepReplacedAttributes(int fd, const struct stat& replaced);

// Writes `bytes` as the new contents of `path`. A file that existed keeps
// its permission bits (and its owner, where the process may set it); a
// symbolic link keeps pointing at the file, which is the one replaced.
// Returns false, with errno telling why, when any step failed; the old file
// is then as it was and no temporary file is left.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace mirelo
