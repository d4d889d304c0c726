// Colours as the picture layer passes them around: red in the low byte, then
// green, then blue.
#pragma once

#include <cstdint>

namespace mirelo {

using TColor = uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;

constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GetGValue(TColor c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t GetBValue(TColor c) { return static_cast<uint8_t>(c >> 16); }

// The RGB value of a colour; the special values (none, default) have no
// colour of their own and become black.
constexpr TColor ColorToRGB(TColor c) { return (c & 0xFF000000u) != 0 ? clBlack : c; }

// One pixel in the byte order of 24- and 32-bit rows: blue, green, red, extra.
struct TRGBQuad {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;

  constexpr TColor ToColor() const { return RGB(red, green, blue); }
  static constexpr TRGBQuad FromColor(TColor c) { return TRGBQuad{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
  // Red, green and blue in the order people write them.
  static constexpr TRGBQuad FromRGB(uint8_t red, uint8_t green, uint8_t blue) { return TRGBQuad{blue, green, red, 0}; }
  friend constexpr bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

struct TPoint {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

}  // namespace mirelo
