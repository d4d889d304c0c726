// Colour lookups: map a true colour to the index of a palette entry and
// report the entry's colour, so that dithering can measure the error.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/palette.h"

namespace mirelo {

// The index a lookup chose and the colour of that palette entry.
struct TMappedColor {
  uint8_t index = 0;
  TRGBQuad color;
  friend constexpr bool operator==(const TMappedColor&, const TMappedColor&) = default;
};

class TColorLookup {
 public:
  explicit TColorLookup(int colors) : colors_(colors) {}
  virtual ~TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  // Not const: some lookups remember their answers.
  virtual TMappedColor MapColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
  // Number of palette entries the lookup chooses from.
  int Colors() const { return colors_; }

 protected:
  int colors_;
};

// The 216-colour cube (index 36 × r + 6 × g + b, colour 51 × level). Each
// component's level is (c + 3) div 51, so the level changes at 48, 99, 150,
// 201 and 252 rather than at the midpoints between the cube's levels.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  // The cube is fixed; the palette is accepted for symmetry and not read.
  explicit TNetscapeColorLookup(const PaletteHandle& palette = nullptr);
  TMappedColor MapColor(uint8_t red, uint8_t green, uint8_t blue) override { return Map(red, green, blue); }

  static TMappedColor Map(uint8_t red, uint8_t green, uint8_t blue) {
    const unsigned r = Level(red), g = Level(green), b = Level(blue);
    return TMappedColor{
        static_cast<uint8_t>(36 * r + 6 * g + b),
        TRGBQuad::FromRGB(static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * b))};
  }
  static uint8_t Index(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>(36 * Level(red) + 6 * Level(green) + Level(blue));
  }
  static unsigned Level(uint8_t c) { return (c + 3u) / 51u; }
};

// 256 greys: index = (77 × red + 150 × green + 29 × blue) div 256.
class TGrayScaleLookup final : public TColorLookup {
 public:
  explicit TGrayScaleLookup(const PaletteHandle& palette = nullptr);
  TMappedColor MapColor(uint8_t red, uint8_t green, uint8_t blue) override {
    const auto gray = static_cast<uint8_t>((77u * red + 150u * green + 29u * blue) >> 8);
    return TMappedColor{gray, TRGBQuad::FromRGB(gray, gray, gray)};
  }
};

// Black and white by a luminance threshold: a weighted sum above 32512
// (= 127 × 256) is white.
class TMonochromeLookup final : public TColorLookup {
 public:
  explicit TMonochromeLookup(const PaletteHandle& palette = nullptr);
  TMappedColor MapColor(uint8_t red, uint8_t green, uint8_t blue) override {
    const unsigned sum = 77u * red + 150u * green + 29u * blue;
    return sum > kThreshold ? TMappedColor{1, TRGBQuad::FromRGB(255, 255, 255)} : TMappedColor{0, TRGBQuad{}};
  }
  static constexpr unsigned kThreshold = 32512;
};

// Nearest entry of any palette (at most 256 entries) by the sum of the
// absolute component differences, the lowest index winning ties. Answers are
// cached by the top five bits of each component: the first colour looked up
// for a key decides the answer for every later colour of that key.
class TFastColorLookup final : public TColorLookup {
 public:
  explicit TFastColorLookup(const PaletteHandle& palette);
  TMappedColor MapColor(uint8_t red, uint8_t green, uint8_t blue) override {
    const unsigned key = Key(red, green, blue);
    unsigned index = cache_[key];
    if (index == kEmpty) index = Search(key, red, green, blue);
    return TMappedColor{static_cast<uint8_t>(index), entries_[index]};
  }

  static unsigned Key(uint8_t red, uint8_t green, uint8_t blue) {
    return (static_cast<unsigned>(blue >> 3) << 10) | (static_cast<unsigned>(green >> 3) << 5) | (red >> 3u);
  }

 private:
  static constexpr uint16_t kEmpty = 0xFFFF;
  unsigned Search(unsigned key, uint8_t red, uint8_t green, uint8_t blue);

  TColorTable entries_;  // the palette's first 256 colours
  std::vector<uint16_t> cache_;
};

}  // namespace mirelo
