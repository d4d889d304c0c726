// Writes the manual page or the bash completion of mirelo-convert at build
// time: make_docs man|completion VERSION FILE.
#include <fstream>
#include <iostream>
#include <string>

#include "cli/manual.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_docs man|completion VERSION FILE\n";
    return 2;
  }
  const std::string what = argv[1];
  if (what != "man" && what != "completion") {
    std::cerr << "make_docs: man or completion, not " << what << "\n";
    return 2;
  }
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out << (what == "man" ? mirelo::cli::ManPage(argv[2]) : mirelo::cli::BashCompletion());
  out.close();
  if (!out) {
    std::cerr << "make_docs: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
