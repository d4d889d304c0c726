#include "cli/palette_file.h"

#include "cli/batch.h"
#include "cli/input_file.h"
#include "platform/exceptions.h"
#include "platform/graphic.h"
#include "platform/picture.h"

namespace mirelo::cli {

PaletteHandle ReadPaletteFile(const std::string& path) {
  TPicture picture;
  try {
    // Opened as any input is: a FIFO or a device is refused at once instead
    // of waiting for a writer that never comes.
    InputFile file(path);
    picture.LoadFromOpenFile(path, file.Stream());
  } catch (const std::exception& e) {
    throw Exception("--palette " + path + ": " + ErrorText(e));
  }
  // A colour table the reader had to make up is no palette to map onto.
  const std::vector<std::string>& warnings = picture.Graphic()->ReadWarnings();
  if (!warnings.empty()) throw Exception("--palette " + path + ": " + warnings.front());
  PaletteHandle palette = picture.Graphic() != nullptr ? picture.Graphic()->Palette() : nullptr;
  if (palette == nullptr || palette->Count() == 0)
    throw Exception("--palette " + path +
                    ": the picture has no colour table (a 1-, 4- or 8-bit bitmap or a paletted PNG has one)");
  return palette;
}

}  // namespace mirelo::cli
