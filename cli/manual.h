// The manual page and the bash completion of mirelo-convert, made from the
// option table at build time so that they always list the options the
// program takes.
#pragma once

#include <string>

namespace mirelo::cli {

// A manual page in roff (man(7) macros).
std::string ManPage(const std::string& version);

// A bash completion script for mirelo-convert: option names (those of the
// --to kind already given, when there is one), the words an option's value
// may be, folders after -o, files elsewhere.
std::string BashCompletion();

}  // namespace mirelo::cli
