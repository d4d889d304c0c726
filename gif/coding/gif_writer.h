// The sub-block writer: bytes go out as GIF data sub-blocks, each a length
// byte (1..255) followed by that many bytes (GIF89a, Data Sub-blocks).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gif/base/gif_warning.h"
#include "platform/stream.h"

namespace mirelo {

// A stream of the codec that neither reads nor seeks: every operation raises
// the base exception "Invalid stream operation" unless a subclass provides it.
class TGIFStream : public TStream {
 public:
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

  TGIFWarning warningHandler;
};

class TGIFWriter final : public TGIFStream {
 public:
  explicit TGIFWriter(TStream& target);
  ~TGIFWriter() override;

  // Cuts the bytes into sub-blocks of 255.
  size_t Write(const void* buffer, size_t count) override;
  // Writes every complete sub-block and the last, shorter one to the target.
  // The destructor does not: a failed write must reach the caller.
  void Flush();

 private:
  static constexpr size_t kMaxBlock = 255;
  static constexpr size_t kBlockSpan = kMaxBlock + 1;
  // Sub-blocks are gathered and written to the target many at a time.
  static constexpr size_t kBlocksPerWrite = 64;

  void CloseBlock();

  TStream& target_;
  std::array<uint8_t, kBlockSpan * kBlocksPerWrite> buffer_;
  size_t block_start_ = 0;  // length byte of the open sub-block
  size_t fill_ = 1;         // next free byte
};

}  // namespace mirelo
