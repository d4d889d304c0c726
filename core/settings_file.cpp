/*
 * Chooses the path of the settings file, and loads and saves the window position and folder
 * histories kept in it. The path is the program's own with another extension if that can be
 * written, otherwise one under the configuration folder the caller passes in, which UserConfigHome
 * can supply. Loading and saving go through the same section names and HistoryKey, so a change to
 * either must keep old files readable.
 */
#include "core/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/folder_history.h"
#include "platform/exceptions.h"

namespace mirelo {

namespace {

constexpr const char* kInfoSection = "This Info";
constexpr const char* kInputSection = "InPath";
constexpr const char* kOutputSection = "OutPath";

// Rows are packed as they are read: with Path000 and Path002 set and Path001 empty, the result has
// two rows, and the folder from Path002 becomes row 1.
std::vector<std::string> ReadHistory(const TIniFile& file, const char* section) {
  std::vector<std::string> rows;
  for (int row = 0; row < FolderHistory::kMaxRows; ++row) {
    std::string folder = file.ReadString(section, HistoryKey(row), "");
    if (!folder.empty()) rows.push_back(std::move(folder));
  }
  return rows;
}

// Row j goes to key j, so a box with an empty row leaves that key as it was.
void WriteHistory(TIniFile& file, const char* section, const std::vector<std::string>& rows) {
  // Rows past the limit are not written; as the input list runs from the most recent, the oldest
  // are the ones dropped. Keys beyond a shorter list are not touched.
  const int count = std::min(static_cast<int>(rows.size()), FolderHistory::kMaxRows);
  for (int row = 0; row < count; ++row) {
    const std::string& folder = rows[static_cast<size_t>(row)];
    if (!folder.empty()) file.WriteString(section, HistoryKey(row), folder);
  }
}

}  // namespace

std::string SettingsFileName(const std::string& program_path) {
  const size_t slash = program_path.find_last_of('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = program_path.find_last_of('.');
  // A dot before the name belongs to a folder: "/opt/app.d/mirelo" gets ".ini" appended, while
  // "/opt/mirelo.exe" becomes "/opt/mirelo.ini".
  if (dot == std::string::npos || dot < name_start) return program_path + ".ini";
  return program_path.substr(0, dot) + ".ini";
}

std::string SettingsFilePath(const std::string& program_path, const std::string& config_home) {
  const std::string beside = SettingsFileName(program_path);
  const size_t slash = beside.find_last_of('/');
  // Without a slash the file lies in the current folder. A slash at position 0 means the root, for
  // which substr would give an empty string.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : beside.substr(0, slash);
  const bool exists = ::access(beside.c_str(), F_OK) == 0;
  // An existing file needs write permission itself, and a missing one needs it on the folder. A
  // read-only file therefore sends the settings to the configuration folder even when its own
  // folder is writable.
  if (exists ? ::access(beside.c_str(), W_OK) == 0 : ::access(folder.c_str(), W_OK) == 0) return beside;
  const std::string own_folder = config_home + "/mirelo";
  std::error_code ignored;  // a folder that cannot be made shows as the save's error
  std::filesystem::create_directories(own_folder, ignored);
  return own_folder + "/mirelo.ini";
}

std::string UserConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An unset, empty or relative value falls through to HOME.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

// Zero-padded to three digits: row 7 gives "Path007".
std::string HistoryKey(int row) { return Format("Path%.3d", row); }

WindowSettings LoadSettings(const TIniFile& file, int32_t default_left, int32_t default_top) {
  WindowSettings settings;
  settings.left = file.ReadInteger(kInfoSection, "LocX", default_left);
  settings.top = file.ReadInteger(kInfoSection, "LocY", default_top);
  settings.input_folders = ReadHistory(file, kInputSection);
  settings.output_folders = ReadHistory(file, kOutputSection);
  return settings;
}

void SaveSettings(TIniFile& file, const WindowSettings& settings) {
  // One write of the whole file: a failure leaves every earlier setting.
  file.BeginUpdate();
  // Title and version are only written; LoadSettings does not read them back.
  file.WriteString(kInfoSection, "Title", kProgramTitle);
  file.WriteString(kInfoSection, "Version", kProgramVersion);
  file.WriteInteger(kInfoSection, "LocX", settings.left);
  file.WriteInteger(kInfoSection, "LocY", settings.top);
  WriteHistory(file, kInputSection, settings.input_folders);
  WriteHistory(file, kOutputSection, settings.output_folders);
  file.UpdateFile();
}

}  // namespace mirelo
