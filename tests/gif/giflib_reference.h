// Decodes GIF bytes with giflib, the outside reference decoder, so that
// tests can confirm what our writer produces is read the same by others.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/color.h"

namespace mirelo::testing {

struct ReferenceFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  bool has_local_table = false;
  // The table the frame's pixels refer to (local, else global).
  std::vector<TColor> colors;
  // Indices in display order (giflib undoes the interlacing), rows from the top.
  std::vector<uint8_t> indices;
  int transparent_index = -1;

  TColor ColorAt(int x, int y) const { return colors.at(indices.at(static_cast<size_t>(y) * width + x)); }
};

struct ReferenceGif {
  bool ok = false;
  std::string error;    // giflib's error text when decoding failed
  std::string version;  // "87a" or "89a"
  int screen_width = 0;
  int screen_height = 0;
  std::vector<TColor> global_colors;
  std::vector<ReferenceFrame> frames;
};

ReferenceGif DecodeWithGiflib(std::span<const uint8_t> bytes);

}  // namespace mirelo::testing
