#include "cli/palette_file.h"

#include "platform/exceptions.h"
#include "platform/graphic.h"
#include "platform/picture.h"

namespace mirelo::cli {

PaletteHandle ReadPaletteFile(const std::string& path) {
  TPicture picture;
  try {
    picture.LoadFromFile(path);
  } catch (const std::exception& e) {
    throw Exception("--palette " + path + ": " + e.what());
  }
  PaletteHandle palette = picture.Graphic() != nullptr ? picture.Graphic()->Palette() : nullptr;
  if (palette == nullptr || palette->Count() == 0)
    throw Exception("--palette " + path +
                    ": the picture has no colour table (a 1-, 4- or 8-bit bitmap or a paletted PNG has one)");
  return palette;
}

}  // namespace mirelo::cli
