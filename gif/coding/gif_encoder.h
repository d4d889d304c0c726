// The common part of the two pixel encoders: parameters, the walk over the
// pixels (row by row, or in the interlaced order of GIF89a, Appendix E) and
// the packing of variable-width codes into bytes, least significant bit
// first, sent out as data sub-blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gif/base/gif_warning.h"
#include "gif/coding/gif_writer.h"

namespace mirelo {

class TStream;

class TGIFEncoder {
 public:
  virtual ~TGIFEncoder();
  TGIFEncoder() = default;
  TGIFEncoder(const TGIFEncoder&) = delete;
  TGIFEncoder& operator=(const TGIFEncoder&) = delete;

  // Writes the LZW Minimum Code Size byte, the code stream in sub-blocks
  // and the Block Terminator. Every pixel must be below `color_limit`
  // ("Color not in color table" otherwise).
  void Compress(TStream& stream, int min_code_size, int width, int height, bool interlace, const uint8_t* pixels,
                int color_limit);

  TGIFWarning warningHandler;

 protected:
  static constexpr int kMaxCodeWidth = 12;

  // Packs one code at the current width.
  virtual void EmitCode(int code) { PackCode(code); }
  // Sets the clear flag and emits the clear code.
  virtual void EmitClear();
  // Walks the pixels and emits their codes.
  virtual void EncodeAll() = 0;

  void PackCode(int code) {
    // Of the accumulator only the bits not yet written are kept.
    if (bitCount == 0) {
      accumulator = static_cast<uint32_t>(code);
    } else {
      accumulator = (static_cast<uint32_t>(code) << bitCount) | (accumulator & ((1u << bitCount) - 1));
    }
    bitCount += codeWidth;
    while (bitCount >= 8) {
      writer->PutByte(static_cast<uint8_t>(accumulator));
      accumulator >>= 8;
      bitCount -= 8;
    }
    if (code == endCode) {
      // The last byte is completed with zero bits.
      while (bitCount > 0) {
        writer->PutByte(static_cast<uint8_t>(accumulator));
        accumulator >>= 8;
        bitCount -= 8;
      }
    }
  }

  // The next stretch of pixels in walk order: the whole buffer at once, or
  // one row at a time when interlaced. False when the walk is over.
  bool NextSpan(const uint8_t*& data, size_t& count);
  [[noreturn]] static void ColorNotInTable();

  int colorLimit = 0;
  int minCodeSize = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  const uint8_t* pixels = nullptr;
  std::unique_ptr<TGIFWriter> writer;
  uint32_t accumulator = 0;
  int bitCount = 0;
  bool clearFlag = false;
  int codeWidth = 0;
  int initialWidth = 0;
  int maxCode = 0;
  int clearCode = 0;
  int endCode = 0;
  int firstFreeCode = 0;

 private:
  int walkRow = 0;
  int walkPass = 0;
  bool walkStarted = false;
};

}  // namespace mirelo
