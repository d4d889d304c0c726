// The --help text, made from the option table.
#include <algorithm>

#include "cli/option_table.h"
#include "cli/options.h"

namespace mirelo::cli {

namespace {

constexpr size_t kWidth = 79;
constexpr size_t kHelpColumn = 24;

// Joins words that Wrap keeps on one line; it prints as a space.
constexpr char kGlue = '\x1f';

// The words of `text` in lines of at most `width` characters (a longer word
// has a line of its own).
std::vector<std::string> Wrap(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& wrapped : lines) std::replace(wrapped.begin(), wrapped.end(), kGlue, ' ');
  return lines;
}

// `head` in the first column, `text` wrapped beside it from `column` on; a
// head too wide for its column has the text start on the next line.
void AppendColumns(std::string& out, const std::string& head, const std::string& text, size_t column) {
  std::string first = head;
  const std::vector<std::string> lines = Wrap(text, kWidth - column);
  size_t i = 0;
  if (first.size() + 1 < column && !lines.empty()) {
    out += first + std::string(column - first.size(), ' ') + lines[i++] + "\n";
  } else {
    out += first + "\n";
  }
  for (; i < lines.size(); ++i) out += std::string(column, ' ') + lines[i] + "\n";
}

// The default stays on one line: "(default:" alone at a line's end reads badly.
std::string WithDefault(const OptionDoc& doc) {
  if (doc.default_text.empty()) return doc.help;
  std::string shown = "(default: " + doc.default_text + ")";
  std::replace(shown.begin(), shown.end(), ' ', kGlue);
  return doc.help + " " + shown;
}

}  // namespace

std::string UsageText() {
  std::string out = std::string("Usage: ") + UsageLine() + "\n";
  for (const std::string& paragraph : DescriptionParagraphs()) {
    out += "\n";
    for (const std::string& line : Wrap(paragraph, kWidth)) out += line + "\n";
  }
  for (OptionGroup group : kOptionGroups) {
    out += std::string("\n") + GroupTitle(group) + ":\n";
    for (const OptionDoc& doc : OptionDocs()) {
      if (doc.group != group) continue;
      AppendColumns(out, "  " + OptionSynopsis(doc), WithDefault(doc), kHelpColumn);
      size_t name_width = 0;
      for (const NamedSetting& setting : doc.settings)
        if (setting.help != nullptr) name_width = std::max(name_width, std::string(setting.name).size());
      for (const NamedSetting& setting : doc.settings)
        if (setting.help != nullptr)
          AppendColumns(out, std::string(kHelpColumn + 2, ' ') + setting.name, setting.help,
                        kHelpColumn + 2 + name_width + 2);
    }
  }
  out += "\nExit status:\n";
  for (const std::string& line : Wrap(ExitStatusText(), kWidth - 2)) out += "  " + line + "\n";
  return out;
}

}  // namespace mirelo::cli
