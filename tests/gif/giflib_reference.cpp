/*
 * Decodes a GIF held in memory with giflib and copies the result into plain structs that outlive
 * giflib's own. The library pulls its input through a callback that moves a cursor over the
 * caller's bytes, and the whole file is read before the screen size, tables and frames are copied
 * out. Closing the handle frees what it owns, so it comes after the last copy. A failure to open
 * or to read returns early with `ok` still false and the error's text set.
 */
#include "tests/gif/giflib_reference.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace mirelo::testing {

namespace {

struct Source {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

// The short count at the end of the bytes tells giflib that the input has run out. `position`
// never passes the size, so the subtraction cannot wrap.
int ReadFromSpan(GifFileType* file, GifByteType* buffer, int count) {
  auto* source = static_cast<Source*>(file->UserData);
  const size_t n = std::min(static_cast<size_t>(count), source->bytes.size() - source->position);
  std::memcpy(buffer, source->bytes.data() + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

std::vector<TColor> ColorsOf(const ColorMapObject* map) {
  std::vector<TColor> colors;
  if (map == nullptr) return colors;
  for (int i = 0; i < map->ColorCount; ++i)
    colors.push_back(RGB(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
  return colors;
}

// giflib has no text for some of its codes.
std::string ErrorText(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "giflib error " + std::to_string(code);
}

}  // namespace

ReferenceGif DecodeWithGiflib(std::span<const uint8_t> bytes) {
  ReferenceGif result;
  if (bytes.size() >= 6) result.version.assign(reinterpret_cast<const char*>(bytes.data()) + 3, 3);
  Source source{bytes};
  int error = 0;
  GifFileType* file = DGifOpen(&source, &ReadFromSpan, &error);
  if (file == nullptr) {
    result.error = ErrorText(error);
    return result;
  }
  if (DGifSlurp(file) != GIF_OK) {
    // The code is read before closing, which frees `file`.
    result.error = ErrorText(file->Error);
    DGifCloseFile(file, &error);
    return result;
  }
  result.screen_width = file->SWidth;
  result.screen_height = file->SHeight;
  result.global_colors = ColorsOf(file->SColorMap);
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    ReferenceFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.interlaced = image.ImageDesc.Interlace;
    frame.has_local_table = image.ImageDesc.ColorMap != nullptr;
    frame.colors = frame.has_local_table ? ColorsOf(image.ImageDesc.ColorMap) : result.global_colors;
    frame.indices.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(frame.width) * frame.height);
    GraphicsControlBlock control;
    // A frame without a graphic control extension keeps the default of -1, which is also giflib's
    // value for no transparent colour.
    if (DGifSavedExtensionToGCB(file, i, &control) == GIF_OK) frame.transparent_index = control.TransparentColor;
    result.frames.push_back(std::move(frame));
  }
  DGifCloseFile(file, &error);
  result.ok = true;
  return result;
}

}  // namespace mirelo::testing
