#include "cli/options.h"

#include <stdexcept>

#include "cli/memory_budget.h"

namespace mirelo::cli {

namespace {

unsigned ParseCount(const std::string& text, const std::string& option) {
  size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || value == 0 || value > 1024)
    throw std::runtime_error(option + " expects a number from 1 to 1024, not '" + text + "'");
  return static_cast<unsigned>(value);
}

}  // namespace

const char* UsageText() {
  return "Usage: mirelo-convert --to jpg|png|gif|bmp [--rotate 90|180|270] [--gray] [-j N] [--memory-limit SIZE]\n"
         "                      -o OUTDIR FILE|FOLDER...\n"
         "\n"
         "Converts pictures with the same routines and settings as the Mirelo window.\n"
         "A FOLDER stands for its \".bmp\" files; a FILE may be any picture Mirelo reads.\n"
         "Each output takes the input's name with the new extension and replaces a file\n"
         "of that name in OUTDIR, which must exist.\n"
         "\n"
         "  --to FORMAT      jpg (quality 90), png, gif, or bmp (the decoded bitmap as it is)\n"
         "  --rotate ANGLE   turn the picture clockwise first\n"
         "  --gray           write JPEG files in 256 levels of grey\n"
         "  -j, --jobs N     convert N files at a time (default: one per core)\n"
         "  --memory-limit SIZE\n"
         "                   the memory the pictures in flight may take, e.g. 512M or 2G\n"
         "                   (default: half of the memory available); a file waits for\n"
         "                   room, and a picture that needs more than SIZE fails\n"
         "  -o, --output DIR the output folder\n"
         "  -h, --help       show this text\n"
         "\n"
         "Exit status: 0 when every file was written, 1 when any failed or a FOLDER held no\n"
         "bitmaps, 2 for bad arguments. Ended by a signal, it first removes the files it was\n"
         "writing.\n";
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool have_format = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    auto value = [&](const std::string& option) -> const std::string& {
      if (i + 1 >= arguments.size()) throw std::runtime_error(option + " needs a value");
      return arguments[++i];
    };
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--to") {
      const std::string& format = value(arg);
      if (format == "jpg" || format == "jpeg") options.format = OutputFormat::kJpeg;
      else if (format == "png") options.format = OutputFormat::kPng;
      else if (format == "gif") options.format = OutputFormat::kGif;
      else if (format == "bmp") options.format = OutputFormat::kBmp;
      else throw std::runtime_error("--to expects jpg, png, gif or bmp, not '" + format + "'");
      have_format = true;
    } else if (arg == "--rotate") {
      const std::string& angle = value(arg);
      if (angle == "0") options.angle = 0;
      else if (angle == "90") options.angle = 90;
      else if (angle == "180") options.angle = 180;
      else if (angle == "270") options.angle = 270;
      else throw std::runtime_error("--rotate expects 90, 180 or 270, not '" + angle + "'");
    } else if (arg == "--gray" || arg == "--grey") {
      options.grayscale = true;
    } else if (arg == "-j" || arg == "--jobs") {
      options.jobs = ParseCount(value(arg), arg);
    } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2 && arg[2] != '-') {
      options.jobs = ParseCount(arg.substr(2), "-j");
    } else if (arg == "--memory-limit") {
      const std::string& size = value(arg);
      const std::optional<uint64_t> bytes = ParseByteSize(size);
      if (!bytes) throw std::runtime_error("--memory-limit expects a size such as 512M or 2G, not '" + size + "'");
      options.memory_limit = *bytes;
    } else if (arg == "-o" || arg == "--output") {
      options.output_folder = value(arg);
    } else if (arg == "--") {
      for (++i; i < arguments.size(); ++i) options.inputs.push_back(arguments[i]);
    } else if (!arg.empty() && arg[0] == '-') {
      throw std::runtime_error("unknown option '" + arg + "'");
    } else {
      options.inputs.push_back(arg);
    }
  }
  if (options.help) return options;
  if (!have_format) throw std::runtime_error("--to is required");
  if (options.output_folder.empty()) throw std::runtime_error("-o OUTDIR is required");
  if (options.inputs.empty()) throw std::runtime_error("no input files or folders given");
  return options;
}

}  // namespace mirelo::cli
