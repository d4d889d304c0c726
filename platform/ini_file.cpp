/*
 * Reads and writes single keys of an INI text held as a list of lines. Lines yields the copy kept
 * since BeginUpdate, or the file read anew, and Locate finds the section and key in it. A write
 * changes that list, then keeps it in pending_ or passes it to Store, which joins the lines and
 * replaces the file. Integers travel through the string methods.
 */
#include "platform/ini_file.h"

#include <fstream>
#include <optional>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_replace.h"
#include "platform/text.h"

namespace mirelo {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  if (!file) return lines;
  std::string line;
  while (std::getline(file, line)) {
    // Both LF and CR LF line ends are dropped here, and Store puts CR LF after every line, so a
    // write turns an LF file into a CR LF one.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "[name]" → name.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// "key=value" → key.
std::optional<std::string> KeyName(const std::string& line) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  return Trim(line.substr(0, equals));
}

struct KeyPlace {
  std::optional<size_t> section_line;  // the "[section]" line
  size_t section_end = 0;              // one past the last line that belongs to the section's keys
  std::optional<size_t> key_line;
};

// Only the first section of that name counts, and in it the first line with the key; a later
// duplicate is neither read nor changed.
KeyPlace Locate(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
  KeyPlace place;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i])) {
      if (place.section_line) break;  // the next section begins
      if (SameTextAscii(*name, section)) {
        place.section_line = i;
        place.section_end = i + 1;
      }
      continue;
    }
    if (!place.section_line) continue;
    // Blank lines do not move the end, so a new key goes in before the blank lines that separate
    // sections: with "[a]", "x=1", a blank line and "[b]" at indexes 0 to 3, section_end is 2.
    if (!Trim(lines[i]).empty()) place.section_end = i + 1;
    if (!place.key_line) {
      auto name = KeyName(lines[i]);
      if (name && SameTextAscii(*name, key)) place.key_line = i;
    }
  }
  return place;
}

size_t CharacterBoundary(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte that
  // starts it: with limit 2047, a three-byte character at offsets 2046 to 2048 is dropped whole.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
  const std::vector<std::string> lines = Lines();
  const KeyPlace place = Locate(lines, section, key);
  if (!place.key_line) return fallback;
  const std::string& line = lines[*place.key_line];
  std::string value = Trim(line.substr(line.find('=') + 1));
  // The size test keeps a lone quote mark, which would otherwise match itself. Blanks inside the
  // quotes survive, since trimming came first.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  value.resize(CharacterBoundary(value, kMaxValueLength));
  return value;
}

bool ParseIniInteger(const std::string& input, int32_t& value) {
  std::string text = input;
  // The prefix counts only at the very start: "0x1F" becomes "$1F" and gives 31, while "-0x1F"
  // fails at the x; "-$1F" gives -31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checking after each digit keeps magnitude within 32 bits, so the next multiplication cannot
    // overflow 64 bits, however long the text is.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hexadecimal covers the whole 32-bit pattern, as the platform's parser does.
    const auto bits = static_cast<uint32_t>(magnitude);
    // "$FFFFFFFF" gives -1, and so does "-$1", because the negation wraps in unsigned arithmetic.
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  if (negative ? magnitude > 0x80000000ull : magnitude > 0x7FFFFFFFull) return false;
  // Negating in 64 bits lets "-2147483648" through, whose magnitude does not fit in int32_t.
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return true;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const {
  int32_t value = fallback;
  return ParseIniInteger(ReadString(section, key, ""), value) ? value : fallback;
}

std::vector<std::string> TIniFile::Lines() const { return pending_ ? *pending_ : ReadLines(path_); }

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  std::vector<std::string> lines = Lines();
  const KeyPlace place = Locate(lines, section, key);
  const std::string entry = key + "=" + value;
  if (place.key_line) {
    lines[*place.key_line] = entry;
  } else if (place.section_line) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.section_end), entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  if (pending_)
    *pending_ = std::move(lines);
  else
    Store(lines);
}

void TIniFile::Store(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  if (!ReplaceFileContents(path_, text)) throw EIniFileException(Format(texts::kIniWriteError, path_.c_str()));
}

// Calling this again before UpdateFile starts from the file once more and drops the writes
// collected so far.
void TIniFile::BeginUpdate() { pending_ = ReadLines(path_); }

void TIniFile::UpdateFile() {
  if (!pending_) return;
  const std::vector<std::string> lines = std::move(*pending_);
  pending_.reset();
  Store(lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

}  // namespace mirelo
