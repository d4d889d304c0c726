/*
 * Encodes one frame as GIF image data. Compress sets the frame's parameters and code widths, then
 * runs the subclass's EncodeAll; codes pass from the packer through the staging buffer and the
 * sub-block writer to the stream. NextSpan hands out the pixels from a walk position that Compress
 * rewinds.
 */
#include "gif/coding/gif_encoder.h"

#include "gif/base/gif_exception.h"
#include "gif/coding/gif_records.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

constexpr int kMinCodeSize = 2;

}  // namespace

TGIFEncoder::~TGIFEncoder() = default;

void TGIFEncoder::Compress(TStream& stream, int min_code_size, int frame_width, int frame_height, bool interlace,
                           const uint8_t* frame_pixels, int color_limit) {
  colorLimit = color_limit;
  // Codes of one bit cannot tell the clear and end codes apart.
  minCodeSize = min_code_size < kMinCodeSize ? kMinCodeSize : min_code_size;
  width = frame_width;
  height = frame_height;
  interlaced = interlace;
  pixels = frame_pixels;
  initialWidth = TCodeWidth::Initial(minCodeSize);

  const uint8_t code_size_byte = static_cast<uint8_t>(minCodeSize);
  stream.WriteBuffer(&code_size_byte, 1);

  codeWidth = initialWidth;
  // With a minimum code size of 2, clear is 4, end is 5, the first free code is 6 and codes start
  // 3 bits wide.
  clearCode = 1 << minCodeSize;
  endCode = clearCode + 1;
  firstFreeCode = clearCode + 2;
  packer = TCodePacker();
  stagedCount_ = 0;
  walkRow = 0;
  walkPass = 0;
  walkStarted = false;

  writer = std::make_unique<TGIFWriter>(stream);
  writer->warningHandler = warningHandler;
  if (pixels != nullptr && width > 0 && height > 0) EncodeAll();
  // Sent even without pixels. Staged bytes must reach the writer before its Flush closes the last
  // sub-block, and both must precede the terminator, which goes straight to the stream.
  EmitCode(endCode);
  FlushStaged();
  writer->Flush();
  writer.reset();

  const uint8_t terminator = 0;
  stream.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::FlushStaged() {
  writer->Write(staged_.data(), stagedCount_);
  stagedCount_ = 0;
}

void TGIFEncoder::EmitClear() {
  clearFlag = true;
  EmitCode(clearCode);
}

bool TGIFEncoder::NextSpan(const uint8_t*& data, size_t& count) {
  if (!interlaced) {
    if (walkStarted) return false;
    walkStarted = true;
    data = pixels;
    count = static_cast<size_t>(width) * static_cast<size_t>(height);
    return true;
  }
  if (!walkStarted) {
    walkStarted = true;
  } else {
    // With height 3, row 0 leads to 8 and 4, both outside, then 2; next come 6, then 1, and
    // finally 3, which ends the walk.
    walkRow += kInterlacePassStep[walkPass];
    // A pass whose first row lies below the frame is skipped the same way.
    while (walkRow >= height && walkPass < 3) {
      ++walkPass;
      walkRow = kInterlacePassStart[walkPass];
    }
    if (walkRow >= height) return false;
  }
  data = pixels + static_cast<size_t>(walkRow) * static_cast<size_t>(width);
  count = static_cast<size_t>(width);
  return true;
}

void TGIFEncoder::ColorNotInTable() { throw GIFException(gif_texts::kColorNotInTable); }

}  // namespace mirelo
