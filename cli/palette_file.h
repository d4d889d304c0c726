// The colour table of a picture file, for --reduce palette.
#pragma once

#include <string>

#include "platform/palette.h"

namespace mirelo::cli {

// Reads the picture through the picture loader (its formats registered),
// opened as any input is (a regular file only), and returns its colour
// table. Raises Exception naming the file when it cannot be read, is
// damaged (ReadWarnings) or has no colour table.
PaletteHandle ReadPaletteFile(const std::string& path);

}  // namespace mirelo::cli
