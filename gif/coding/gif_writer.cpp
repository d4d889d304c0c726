/*
 * Gathers bytes into sub-blocks within one buffer of 256-byte slots, each slot's first byte held
 * back for the length. Write fills the slots, CloseBlock seals a full one and sends the buffer
 * after the last slot, and Flush sends what remains.
 */
#include "gif/coding/gif_writer.h"

#include <algorithm>
#include <cstring>

#include "gif/base/gif_exception.h"
#include "platform/exceptions.h"

namespace mirelo {

size_t TGIFStream::Read(void*, size_t) { throw Exception(gif_texts::kInvalidStreamOperation); }

size_t TGIFStream::Write(const void*, size_t) { throw Exception(gif_texts::kInvalidStreamOperation); }

int64_t TGIFStream::Seek(int64_t, TSeekOrigin) { throw Exception(gif_texts::kInvalidStreamOperation); }

TGIFWriter::TGIFWriter(TStream& target) : target_(target) {}

TGIFWriter::~TGIFWriter() = default;

size_t TGIFWriter::Write(const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t left = count;
  while (left > 0) {
    const size_t room = block_start_ + kBlockSpan - fill_;
    const size_t n = std::min(room, left);
    std::memcpy(buffer_.data() + fill_, in, n);
    fill_ += n;
    in += n;
    left -= n;
    // Closing at once keeps room above zero on each pass of the loop.
    if (fill_ == block_start_ + kBlockSpan) CloseBlock();
  }
  return count;
}

void TGIFWriter::CloseBlock() {
  buffer_[block_start_] = static_cast<uint8_t>(kMaxBlock);
  block_start_ += kBlockSpan;
  if (block_start_ == buffer_.size()) {
    target_.WriteBuffer(buffer_.data(), buffer_.size());
    block_start_ = 0;
  }
  fill_ = block_start_ + 1;
}

void TGIFWriter::Flush() {
  size_t end = block_start_;
  // After 300 bytes, block_start_ is 256 and fill_ is 302, so 45 are open. With none open the
  // reserved length byte stays out, since a zero there would end the data.
  const size_t open = fill_ - block_start_ - 1;
  if (open > 0) {
    buffer_[block_start_] = static_cast<uint8_t>(open);
    end = fill_;
  }
  if (end > 0) target_.WriteBuffer(buffer_.data(), end);
  block_start_ = 0;
  fill_ = 1;
}

}  // namespace mirelo
