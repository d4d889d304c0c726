/*
 * Supplies a folder dialog with mounted volumes and tree rows, read afresh from the system on each
 * call. MountedVolumes passes the kernel's table to ParseMountedVolumes, and VolumeOf picks the
 * best match from such a list. FolderTreeRows normalizes its folder, makes a row for each step
 * down from the root and appends what SubFolders finds. An unreadable folder simply has no
 * sub-folders.
 */
#include "core/folder_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/conversion.h"
#include "core/file_list.h"
#include "core/folder_handle.h"

namespace mirelo {

namespace {

// File systems of the kernel's own, which hold no user files.
constexpr const char* kKernelFileSystems[] = {
    "proc",    "sysfs",       "devtmpfs", "devpts",   "cgroup",     "cgroup2",   "securityfs",
    "debugfs", "tracefs",     "pstore",   "bpf",      "mqueue",     "hugetlbfs", "configfs",
    "fusectl", "binfmt_misc", "autofs",   "efivarfs", "rpc_pipefs", "nsfs",
};

bool IsKernelFileSystem(const std::string& type) {
  return std::any_of(std::begin(kKernelFileSystems), std::end(kKernelFileSystems),
                     [&](const char* kernel) { return type == kernel; });
}

bool IsUnder(const std::string& path, const std::string& folder) {
  // The root already ends in the separator, so the general test below would look for a second one.
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The character after the prefix must be "/", or "/mnt/ab" would count as lying under "/mnt/a".
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// The mounts table writes blanks, tabs, newlines and backslashes as "\ooo".
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash: "\040" is octal for 32, a blank. Anything else
    // keeps its backslash.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

bool HasForbiddenChar(const std::string& name) { return name.find_first_of(":\\/,?*") != std::string::npos; }

bool MakeFolder(const std::string& path) {
  if (path.empty()) return false;
  // Creates one level only, so the parent must exist; the process's umask narrows the mode.
  return ::mkdir(path.c_str(), 0777) == 0;
}

std::vector<std::string> ParseMountedVolumes(const std::string& mounts_table) {
  std::vector<std::string> volumes{"/"};
  std::istringstream lines(mounts_table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, type;
    // Split before unescaping, so a mount point with a blank in its name is still one field.
    if (!(fields >> device >> mount_point >> type)) continue;
    mount_point = UnescapeMountField(mount_point);
    if (IsKernelFileSystem(type) || mount_point.empty() || mount_point[0] != '/') continue;
    // The type list does not cover ordinary file systems mounted in these places, such as a tmpfs
    // on /dev/shm.
    if (IsUnder(mount_point, "/proc") || IsUnder(mount_point, "/sys") || IsUnder(mount_point, "/dev")) continue;
    volumes.push_back(mount_point);
  }
  // unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(volumes.begin(), volumes.end());
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
  return volumes;
}

std::vector<std::string> MountedVolumes() {
  std::ifstream file("/proc/self/mounts");
  std::stringstream table;
  // If the table cannot be opened the text stays empty, and the result is just "/".
  table << file.rdbuf();
  return ParseMountedVolumes(table.str());
}

std::string VolumeOf(const std::string& folder, const std::vector<std::string>& volumes) {
  std::string best = "/";
  // The order of the list does not matter: with "/" and "/mnt/disk", the folder "/mnt/disk/a"
  // gives "/mnt/disk".
  for (const std::string& volume : volumes)
    if (IsUnder(folder, volume) && volume.size() > best.size()) best = volume;
  return best;
}

// Works on the text alone, so links are not resolved and the folder need not exist.
// "/a/./b//../c/" becomes "/a/c", and ".." at the root stays there. An empty folder means the
// current one.
std::string NormalFolder(const std::string& folder) {
  const std::string absolute = (!folder.empty() && folder[0] == '/') ? folder : JoinPath(CurrentFolder(), folder);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= absolute.size()) {
    size_t end = absolute.find('/', start);
    if (end == std::string::npos) end = absolute.size();
    const std::string part = absolute.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  FolderHandle dir = OpenFolder(folder);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat info {};
    // A link to a folder counts as a folder. The name is looked up relative to the open folder,
    // not the current one.
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), FileNameLess);
  return names;
}

std::vector<FolderTreeRow> FolderTreeRows(const std::string& folder) {
  const std::string shown = NormalFolder(folder);
  std::vector<FolderTreeRow> rows{{"/", "/", 0, shown == "/"}};
  std::string path;
  // Skips the leading "/"; for the root itself the loop does not run.
  size_t start = 1;
  while (start < shown.size()) {
    size_t end = shown.find('/', start);
    if (end == std::string::npos) end = shown.size();
    const std::string name = shown.substr(start, end - start);
    path += "/" + name;
    // The size is read before the row is added, so it equals the depth: for "/home/pics", "home"
    // gets 1 and "pics" 2.
    rows.push_back({name, path, static_cast<int>(rows.size()), path == shown});
    start = end + 1;
  }
  // One more than the shown folder's depth, 3 in that example.
  const int depth = static_cast<int>(rows.size());
  for (const std::string& name : SubFolders(shown)) rows.push_back({name, JoinPath(shown, name), depth, false});
  return rows;
}

}  // namespace mirelo
