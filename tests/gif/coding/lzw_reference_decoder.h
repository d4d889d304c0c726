// A slow, literal LZW decoder kept as an oracle for the fast one: it reads
// every sub-block straight from the stream, delivers one value at a time from
// a stack and walks every prefix chain, with the same lenient results and the
// same refusals of corrupt tables. Tests and the fuzzer compare the two on
// pixels, warnings, errors and where the stream is left.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gif/coding/lzw_decoder.h"

namespace mirelo::testing {

void ReferenceReadFramePixels(TStream& stream, uint8_t* pixels, int width, int height, bool interlaced, uint8_t fill,
                              const TLZWWarning& warning);

// What one decoder made of some bytes.
struct LZWOutcome {
  std::vector<uint8_t> pixels;
  std::vector<std::string> warnings;
  std::string error;     // the text of what was raised, empty when nothing was
  int64_t position = 0;  // where the stream was left

  bool operator==(const LZWOutcome&) const = default;
};

struct LZWFrame {
  int width = 0;
  int height = 0;
  bool interlaced = false;
  uint8_t fill = 0;
};

// Decodes `data` (standing on the code size byte) with the fast decoder, or
// with the reference when `reference` is set.
LZWOutcome DecodeLZW(std::span<const uint8_t> data, const LZWFrame& frame, bool reference = false);

// Empty when both decoders agree, otherwise what differs.
std::string CompareWithReference(std::span<const uint8_t> data, const LZWFrame& frame);

// The fuzzer's input: width and height (16-bit little-endian), a byte whose
// bit 0 marks an interlaced frame, the fill value, then the image data. False
// when the input is too short or the frame too large to be worth decoding.
bool SplitFuzzInput(std::span<const uint8_t> input, LZWFrame& frame, std::span<const uint8_t>& data);

}  // namespace mirelo::testing
