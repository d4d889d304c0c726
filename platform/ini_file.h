// TIniFile: an INI file read and written key by key, the way the system's
// profile-string functions do it: every read looks at the file as it is now,
// every write rewrites the file with that one key changed and everything else
// kept. Section and key names match without regard to case. Between
// BeginUpdate and UpdateFile the writes collect in memory and the file is
// written once, at the end.
//
// The file is never rewritten in place: the whole new text goes to a file
// beside it that then takes its name, so a write that fails leaves the
// settings as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirelo {

class TIniFile {
 public:
  // Longest value a read returns, in bytes; longer values are cut (never
  // inside a character).
  static constexpr size_t kMaxValueLength = 2047;

  explicit TIniFile(std::string path) : path_(std::move(path)) {}

  const std::string& FileName() const { return path_; }

  // The value with surrounding blanks removed (and one pair of matching
  // quotes), or `fallback` when the file, section or key is missing.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
  // The value read as text: "0x…"/"0X…" (longer than two characters) and
  // "$…" are hexadecimal, anything else decimal; text that is no 32-bit
  // number gives `fallback`.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;

  // Raise EIniFileException ("%s に書き込めません") when the file cannot be
  // written.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);

  // Reads the file once; the writes that follow change only that copy (and
  // reads see them) until UpdateFile.
  void BeginUpdate();
  // Writes the copy as the whole file and ends the update, also when the
  // write fails (raising EIniFileException as a write does).
  void UpdateFile();

 private:
  // The file's lines: the copy during an update, else as the file has them now.
  std::vector<std::string> Lines() const;
  void Store(const std::vector<std::string>& lines);

  std::string path_;
  std::optional<std::vector<std::string>> pending_;
};

// Parses an integer the way the settings reader does (see ReadInteger).
bool ParseIniInteger(const std::string& text, int32_t& value);

}  // namespace mirelo
