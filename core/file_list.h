// A folder reader behind a file list: the names of the files of one folder
// that match a mask. Pointing it at a folder, and every re-read, makes that
// folder the process's current folder (the help button looks there).
#pragma once

#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace mirelo {

// A folder that cannot be entered or read.
class EInOutError : public Exception {
  using Exception::Exception;
};

// Whether a file name matches one of the ";"-separated wildcard patterns
// ("*" any run, "?" one character), compared without regard to ASCII case.
// "*.*" matches every name, with or without a dot.
bool MatchesMask(const std::string& name, const std::string& mask);

// Orders names without regard to ASCII case; names that differ only in case
// keep a fixed byte order.
bool FileNameLess(const std::string& a, const std::string& b);

class FileList {
 public:
  // Shows the process's current folder with the mask "*.*"; nothing is read
  // until the list is pointed somewhere or re-read.
  FileList();

  const std::string& Directory() const { return directory_; }
  // An empty folder leaves the list as it is. A folder that cannot be
  // entered or read raises EInOutError and the list keeps its old folder.
  void SetDirectory(const std::string& folder);
  const std::string& Mask() const { return mask_; }
  // A different mask re-reads the folder.
  void SetMask(const std::string& mask);
  // Re-reads the folder and makes it current.
  void Update();

  // Regular files only (no folders, no hidden files), each once, sorted.
  const std::vector<std::string>& Items() const { return items_; }

 private:
  void Read(const std::string& folder);

  std::string directory_;
  std::string mask_ = "*.*";
  std::vector<std::string> items_;
};

// The process's current folder.
std::string CurrentFolder();

}  // namespace mirelo
