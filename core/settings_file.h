// The settings file beside the program: the main window's position and the
// two folder histories. Keys are read one by one; a save changes its keys in
// one copy of the file and writes that copy whole. Keys the program does not
// write again keep their old values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace mirelo {

inline constexpr const char* kProgramTitle = "Mirelo  Bmp⇒(Jpg or Png or Gif)";
inline constexpr const char* kProgramVersion = "1.70";

struct WindowSettings {
  int32_t left = 0;
  int32_t top = 0;
  std::vector<std::string> input_folders;  // most recent first
  std::vector<std::string> output_folders;
};

// The program file's path with its extension replaced by ".ini" (appended
// when the name has none).
std::string SettingsFileName(const std::string& program_path);

// Where the window keeps its settings: SettingsFileName beside the program
// when that file, or a new file in the program's folder, may be written by
// this user; otherwise (the program installed where its user may not write,
// as /usr/bin by the Debian package) "mirelo/mirelo.ini" under
// `config_home` (XDG_CONFIG_HOME, or ~/.config), whose folder is made here.
std::string SettingsFilePath(const std::string& program_path, const std::string& config_home);

// XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string UserConfigHome();

// Key of history row `row`: "Path" and three digits.
std::string HistoryKey(int row);

// Reads the position (each value defaulting to the one given) and both
// histories; empty or missing keys are skipped, so the rows close up.
WindowSettings LoadSettings(const TIniFile& file, int32_t default_left, int32_t default_top);

// Writes title, version and position, then the non-empty rows of each
// history, at most ten, in one write of the whole file. Raises
// EIniFileException when the file cannot be written; the file is then as it
// was.
void SaveSettings(TIniFile& file, const WindowSettings& settings);

}  // namespace mirelo
