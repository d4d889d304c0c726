// Shared helpers of the GIF model tests: byte fixtures, error texts, pixel
// patterns and saving one frame.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gif/coding/gif_encoder.h"
#include "gif/gifimage.h"
#include "platform/stream.h"

namespace mirelo::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The bytes an image or one of its items writes.
template <typename Saved>
Bytes Save(Saved& saved) {
  TMemoryStream out;
  saved.SaveToStream(out);
  return Bytes(out.Bytes().begin(), out.Bytes().end());
}

// The message of what `fn` raises, or "(no error)".
template <typename Fn>
std::string ErrorOf(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// `count` indices below `colors`: noise, runs of random length, or a mix.
enum class Pattern { kNoise, kRuns, kMixed };
inline Bytes MakePixels(size_t count, int colors, Pattern pattern, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels;
  pixels.reserve(count);
  while (pixels.size() < count) {
    const auto value = static_cast<uint8_t>(random() % static_cast<uint32_t>(colors));
    size_t run = 1;
    if (pattern == Pattern::kRuns) run = 1 + random() % 40;
    if (pattern == Pattern::kMixed) run = random() % 4 == 0 ? 1 + random() % 9000 : 1 + random() % 3;
    pixels.insert(pixels.end(), std::min(run, count - pixels.size()), value);
  }
  return pixels;
}

// Saves an image of one frame with its own table of `colors` entries.
inline Bytes SaveFrame(int width, int height, int colors, const Bytes& pixels, uint8_t encoder_kind,
                       bool interlaced = false) {
  TGIFImage image;
  image.encoderKind = encoder_kind;
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetWidth(width);
  frame->SetHeight(height);
  for (int i = 0; i < colors; ++i) frame->LocalColors().AppendColor(RGB(static_cast<uint8_t>(i), 0, 0));
  std::copy(pixels.begin(), pixels.end(), frame->ScanRow(0));
  frame->SetInterlaced(interlaced);
  image.AddFrame(std::move(frame));
  TMemoryStream out;
  image.SaveToStream(out);
  return Bytes(out.Bytes().begin(), out.Bytes().end());
}

// The Table Based Image Data written by one encoder run.
inline Bytes Encode(TGIFEncoder& encoder, int min_code_size, int width, int height, bool interlaced,
                    const Bytes& pixels, int color_limit) {
  TMemoryStream out;
  encoder.Compress(out, min_code_size, width, height, interlaced, pixels.empty() ? nullptr : pixels.data(),
                   color_limit);
  return Bytes(out.Bytes().begin(), out.Bytes().end());
}

}  // namespace mirelo::testing
