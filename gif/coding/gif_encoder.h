// The common part of the two pixel encoders: parameters, the walk over the
// pixels (row by row, or in the interlaced order of GIF89a, Appendix E) and
// the packing of variable-width codes into bytes, least significant bit
// first, sent out as data sub-blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gif/base/gif_warning.h"
#include "gif/coding/gif_writer.h"
#include "gif/coding/lzw_codes.h"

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
  // Packs one code at the current width.
  virtual void EmitCode(int code) { PackCode(code); }
  // Sets the clear flag and emits the clear code.
  virtual void EmitClear();
  // Walks the pixels and emits their codes.
  virtual void EncodeAll() = 0;

  // Packs one code at the current width; the end code also completes the
  // last byte.
  void PackCode(int code) {
    uint8_t* out = packer.Put(static_cast<uint32_t>(code), codeWidth.bits, StagedEnd());
    if (code == endCode) out = packer.Finish(out);
    Stage(out);
  }
  // Packed bytes are staged and go to the sub-block writer many at a time:
  // where the next ones go, and recording those up to `end`.
  uint8_t* StagedEnd() { return staged_.data() + stagedCount_; }
  void Stage(uint8_t* end) {
    stagedCount_ = static_cast<size_t>(end - staged_.data());
    if (stagedCount_ >= kStagedFlushAt) FlushStaged();
  }
  void FlushStaged();
  // Where a loop that packs codes itself calls Stage(end) at the latest;
  // it may pack the codes of one more pixel before that.
  uint8_t* StagedLimit() { return staged_.data() + kStagedFlushAt; }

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
  TCodePacker packer;
  bool clearFlag = false;
  TCodeWidth codeWidth;
  TCodeWidth initialWidth;
  int clearCode = 0;
  int endCode = 0;
  int firstFreeCode = 0;

 private:
  static constexpr size_t kStagedBytes = 8192;
  // Room beyond the flush mark for the codes of one pixel (a code and a
  // clear code of two bytes each) and the packer's slack.
  static constexpr size_t kStagedFlushAt = kStagedBytes - 16;

  std::array<uint8_t, kStagedBytes> staged_;
  size_t stagedCount_ = 0;
  int walkRow = 0;
  int walkPass = 0;
  bool walkStarted = false;
};

}  // namespace mirelo
