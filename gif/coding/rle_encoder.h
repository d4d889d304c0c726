// A run-length encoder that writes a valid GIF code stream: any LZW decoder
// reads it, while the encoder only ever uses codes it knows to stand for
// runs of the current pixel value. After a clear code, sending a value's
// runs of length 1, 2, 3, … makes the decoder's table hold exactly those
// runs; longer runs are then sent in pieces of the longest one known.
#pragma once

#include <cstdint>

#include "gif/coding/gif_encoder.h"

namespace mirelo {

class TRLEEncoder final : public TGIFEncoder {
 protected:
  // Resets the run bookkeeping, then emits the clear code.
  void EmitClear() override;
  void EncodeAll() override;

 private:
  // Emits a code that is not a clear code, widening the codes when the
  // decoder's table reaches the next power of two and clearing when the
  // table is used up.
  void EmitPlain(int code);
  void FlushRun(int64_t length);
  void FillFromClear(int64_t length);
  void ClearOrRepeat(int64_t length);
  void FillWithTable(int64_t length);
  // Leaves the raised clear limit of a fill and clears at once when the
  // table already passed the normal one.
  void EndFill();
  // Codes needed to send `length` pixels as runs of 1, 2, 3, … after clears.
  int64_t Triangle(int64_t length) const;
  int RunCode(int64_t run) const { return firstFreeCode + static_cast<int>(run) - 2; }

  int codeBudget = 0;
  int initialWidenAt = 0;
  int initialResetAt = 0;
  int value = -1;
  int64_t longestRun = 0;
  int runValue = -1;
  int emitted = 0;
  int resetAt = 0;
  int widenAt = 0;
};

}  // namespace mirelo
