/*
 * Turns the rows of OptionDocs() into two texts, a roff manual page and a bash script, and returns
 * them as strings for the caller to write. The page walks the rows group by group and passes their
 * text through Roff, while its fixed strings carry their escapes already. The script puts names
 * and value words between double quotes as they are, so those must stay free of spaces and of
 * characters the shell treats specially.
 */
#include "cli/manual.h"

#include "cli/option_table.h"

namespace mirelo::cli {

namespace {

// Text for roff: backslashes and hyphens escaped, and a line that would start
// with a control character kept as text.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare hyphen may be typeset as a typographic one, which no longer works when an option is
      // copied from the page.
      out += "\\-";
    } else {
      out += c;
    }
  }
  // The mark \& has no width and keeps the line from being read as a request: ".bmp" becomes
  // "\&.bmp". Just the start of the whole text is guarded, so the text should be a single line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Names in bold and the value in italics: the --jobs row gives "\fB\-j\fR, \fB\-\-jobs\fR
// \fIN\fR". The alias is left out.
std::string ManOptionHead(const OptionDoc& doc) {
  std::string head;
  if (doc.short_name != nullptr) head += "\\fB" + Roff(doc.short_name) + "\\fR, ";
  head += "\\fB" + Roff(doc.long_name) + "\\fR";
  if (doc.value_name != nullptr) head += " \\fI" + Roff(doc.value_name) + "\\fR";
  return head;
}

// The option names the completion offers for a group.
std::string NamesOf(OptionGroup group) {
  std::string names;
  for (const OptionDoc& doc : OptionDocs()) {
    if (doc.group != group) continue;
    if (doc.short_name != nullptr) names += std::string(doc.short_name) + " ";
    names += std::string(doc.long_name) + " ";
  }
  // Each name brought a space after it. A group without options leaves the string empty, where
  // pop_back would be undefined.
  if (!names.empty()) names.pop_back();
  return names;
}

// The words bash may offer as the option's value, "90 180 270" for --rotate. Settings without help
// are left out here and in the manual alike.
std::string ValueWords(const OptionDoc& doc) {
  std::string words;
  for (const std::string& word : doc.words) words += word + " ";
  for (const NamedSetting& setting : doc.settings)
    if (setting.help != nullptr) words += std::string(setting.name) + " ";
  if (!words.empty()) words.pop_back();
  return words;
}

// A pattern for the script's case statement, such as "--colors|--colours" or "--output|-o". The
// alias is included, unlike in NamesOf, so that its value is completed too once someone has typed
// it.
std::string CaseLabel(const OptionDoc& doc) {
  std::string label = doc.long_name;
  if (doc.alias != nullptr) label += std::string("|") + doc.alias;
  if (doc.short_name != nullptr) label += std::string("|") + doc.short_name;
  return label;
}

}  // namespace

std::string ManPage(const std::string& version) {
  std::string out;
  // The empty quotes are the date field of .TH; the fields after it are positional, so it has to
  // stay.
  out += ".TH MIRELO\\-CONVERT 1 \"\" \"Mirelo " + Roff(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\nmirelo\\-convert \\- convert pictures to JPEG, PNG or GIF with the Mirelo codecs\n";
  // Not hyphenated and ragged right: option names must read as typed.
  out += ".nh\n.ad l\n";
  out +=
      ".SH SYNOPSIS\n\\fBmirelo\\-convert\\fR \\fB\\-\\-to\\fR jpg|png|gif|bmp [\\fIOPTION\\fR]... "
      "\\fB\\-o\\fR \\fIOUTDIR\\fR|\\- \\fIINPUT\\fR...\n";
  out += ".SH DESCRIPTION\n";
  for (const std::string& paragraph : DescriptionParagraphs()) out += ".PP\n" + Roff(paragraph) + "\n";
  out += ".SH OPTIONS\n";
  // Filtering the table once per group gives the order of kOptionGroups even if the rows of a
  // group are not adjacent.
  for (OptionGroup group : kOptionGroups) {
    out += ".SS " + Roff(GroupTitle(group)) + "\n";
    for (const OptionDoc& doc : OptionDocs()) {
      if (doc.group != group) continue;
      // .TP takes the next line as the tag and what follows as its indented body, so the head must
      // be one line.
      out += ".TP\n" + ManOptionHead(doc) + "\n" + Roff(doc.help);
      if (!doc.default_text.empty()) out += " (default: " + Roff(doc.default_text) + ")";
      out += "\n";
      bool listed = false;
      for (const NamedSetting& setting : doc.settings) {
        if (setting.help == nullptr) continue;
        // The indented block opens at the first setting that has help and is closed below just
        // when it was opened, which keeps .RS and .RE in pairs.
        if (!listed) out += ".RS\n";
        listed = true;
        out += ".TP\n\\fB" + Roff(setting.name) + "\\fR\n" + Roff(setting.help) + "\n";
      }
      if (listed) out += ".RE\n";
    }
  }
  out += ".SH EXAMPLES\n";
  for (const Example& example : Examples())
    out += ".PP\n" + Roff(example.explanation) + ":\n.RS\n.nf\n" + Roff(example.command) + "\n.fi\n.RE\n";
  out += ".SH \"EXIT STATUS\"\n" + Roff(ExitStatusText()) + "\n";
  return out;
}

std::string BashCompletion() {
  std::string out =
      "# bash completion for mirelo-convert; made from the program's option table.\n"
      "_mirelo_convert() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} kind= i\n"
      "  case $prev in\n";
  for (const OptionDoc& doc : OptionDocs()) {
    // Switches get no case, so the word after one is completed as an option or a file by the end
    // of the script.
    if (doc.value_name == nullptr) continue;
    out += "    " + CaseLabel(doc) + ")\n";
    switch (doc.value_kind) {
      case ValueKind::kWord: out += "      COMPREPLY=($(compgen -W \"" + ValueWords(doc) + "\" -- \"$cur\"))\n"; break;
      case ValueKind::kFile: out += "      COMPREPLY=($(compgen -f -- \"$cur\"))\n"; break;
      case ValueKind::kFolder: out += "      COMPREPLY=($(compgen -d -- \"$cur\"))\n"; break;
      // Free text such as a number or a pattern: an empty reply, so that no file names are
      // offered.
      default: out += "      COMPREPLY=()\n"; break;
    }
    // Without the return, the code after the case would replace the reply with option or file
    // names.
    out += "      return ;;\n";
  }
  // The script's lines as it reads them.
  // clang-format off
  out +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    for ((i = 1; i < COMP_CWORD - 1; i++)); do\n"
      "      [[ ${COMP_WORDS[i]} == --to ]] && kind=${COMP_WORDS[i+1]}\n"
      "    done\n"
      "    local options=\"" + NamesOf(OptionGroup::kGeneral) + "\"\n"
      "    case $kind in\n"
      "      jpg|jpeg) options+=\" " + NamesOf(OptionGroup::kJpeg) + "\" ;;\n"
      "      png) options+=\" " + NamesOf(OptionGroup::kPng) + "\" ;;\n"
      "      gif) options+=\" " + NamesOf(OptionGroup::kGif) + "\" ;;\n"
      "      bmp) ;;\n"
      "      *) options+=\" " + NamesOf(OptionGroup::kJpeg) + " " + NamesOf(OptionGroup::kPng) + " " +
      NamesOf(OptionGroup::kGif) + "\" ;;\n"
      "    esac\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "}\n"
      "complete -o filenames -F _mirelo_convert mirelo-convert\n";
  // clang-format on
  return out;
}

}  // namespace mirelo::cli
