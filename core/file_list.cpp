/*
 * Lists the files of one folder that match a mask. SetDirectory, SetMask and Update all go through
 * Read, which also changes the current folder of the whole process. Read collects names in a local
 * vector and assigns the folder and items only once the folder has been read and entered, so a
 * failure leaves both as they were.
 */
#include "core/file_list.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/conversion.h"
#include "core/folder_handle.h"
#include "platform/text.h"

namespace mirelo {

namespace {

constexpr const char* kCannotReadFolder = "フォルダ %s を読み込めません (%s)";

[[noreturn]] void CannotRead(const std::string& folder, int error) {
  throw EInOutError(Format(kCannotReadFolder, folder.c_str(), std::strerror(error)));
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  // Windows reads "*.*" as "every file", names without a dot included.
  if (pattern == "*.*") return true;
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
  size_t start = 0;
  // For "*.jpg;*.gif" the passes start at 0 and 6, and the next start, 12, exceeds the size of 11.
  // Empty pieces match nothing, so neither does an empty mask.
  while (start <= mask.size()) {
    size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    const std::string pattern = mask.substr(start, end - start);
    if (!pattern.empty() && MatchesPattern(name, pattern)) return true;
    start = end + 1;
  }
  return false;
}

bool FileNameLess(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
    // Compared as unsigned, so that non-ASCII bytes sort after ASCII whatever the signedness of
    // char.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string CurrentFolder() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small, and it doubles from 256 to 512 and so on; any other
    // error falls back to the root.
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

FileList::FileList() : directory_(CurrentFolder()) {}

void FileList::SetDirectory(const std::string& folder) {
  if (folder.empty()) return;
  Read(folder);
}

void FileList::SetMask(const std::string& mask) {
  if (mask == mask_) return;
  mask_ = mask;
  Read(directory_);
}

void FileList::Update() { Read(directory_); }

void FileList::Read(const std::string& folder) {
  FolderHandle dir = OpenFolder(folder);
  if (!dir) CannotRead(folder, errno);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared on each pass because fstatat may have set it.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) CannotRead(folder, errno);
      break;
    }
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden files, "." and ".."
    if (!MatchesMask(name, mask_)) continue;
    struct stat info {};
    // Links are followed: one to a regular file is listed, a dangling one is skipped.
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    names.push_back(name);
  }
  // A relative folder is kept as the absolute one it named, so that later
  // re-reads from the new current folder find it again.
  const std::string absolute = folder[0] == '/' ? folder : JoinPath(CurrentFolder(), folder);
  // The absolute path must be worked out before this call, since CurrentFolder answers differently
  // afterwards.
  if (::chdir(folder.c_str()) != 0) CannotRead(folder, errno);
  std::sort(names.begin(), names.end(), FileNameLess);
  directory_ = absolute;
  items_ = std::move(names);
}

}  // namespace mirelo
