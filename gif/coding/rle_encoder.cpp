/*
 * Encodes pixels as runs of one value, keeping no string table of its own. EncodeAll joins runs
 * across spans, and FlushRun picks a way to send each one from what the decoder's table already
 * holds. Pixel codes pass through EmitPlain, whose count, emitted, stands in for the size of that
 * table and decides when to widen or clear. Since EmitPlain may clear after any code, the fills
 * must check for a table that has just become empty.
 */
#include "gif/coding/rle_encoder.h"

#include <cmath>

namespace mirelo {

namespace {

constexpr int kLastCode = 4095;
// With codes of at most 4 bits the table may widen once before the first
// forced clear.
constexpr int kSmallCodeResetAt = 9;
constexpr int kSmallCodeSize = 3;

// The smallest k with k(k + 1) >= 2n: how many runs of 1, 2, 3, … cover n.
int64_t RunsToCover(int64_t n) {
  const int64_t twice = 2 * n;
  // The floating-point root is only a first guess; the loops settle it in integers. For n = 5 the
  // result is 3, since 2 × 3 < 10 <= 3 × 4.
  auto k = static_cast<int64_t>(std::sqrt(static_cast<double>(twice)));
  while (k > 0 && k * (k + 1) >= twice) --k;
  while (k * (k + 1) < twice) ++k;
  return k;
}

}  // namespace

void TRLEEncoder::EmitClear() {
  widenAt = initialWidenAt;
  resetAt = initialResetAt;
  emitted = 0;
  longestRun = 0;
  TGIFEncoder::EmitClear();
  codeWidth = initialWidth;
}

void TRLEEncoder::EmitPlain(int code) {
  clearFlag = false;
  PackCode(code);
  ++emitted;
  // The decoder adds an entry for every code after the first; the width
  // follows its table through the powers of two.
  if (emitted >= widenAt) {
    // With a clear code of 256, the codes widen from 9 to 10 bits after 255 codes, and the next
    // step is due at 255 + 512 = 767.
    widenAt += 1 << codeWidth.bits;
    codeWidth.Widen();
  }
  if (emitted >= resetAt) EmitClear();
}

void TRLEEncoder::EncodeAll() {
  initialWidenAt = clearCode - 1;
  initialResetAt = minCodeSize <= kSmallCodeSize ? kSmallCodeResetAt : clearCode - 2;
  codeBudget = kLastCode - firstFreeCode;
  EmitClear();
  value = -1;
  int64_t run = 0;
  const uint8_t* span = nullptr;
  size_t count = 0;
  while (NextSpan(span, count)) {
    for (const uint8_t* end = span + count; span < end; ++span) {
      const int pixel = *span;
      if (pixel >= colorLimit) ColorNotInTable();
      if (run > 0 && pixel != value) {
        FlushRun(run);
        run = 0;
      }
      if (pixel == value) {
        ++run;
      } else {
        value = pixel;
        run = 1;
      }
    }
  }
  if (run > 0) FlushRun(run);
}

void TRLEEncoder::FlushRun(int64_t length) {
  if (length == 1) {
    EmitPlain(value);
  } else if (clearFlag) {
    FillFromClear(length);
  } else if (longestRun > 1 && runValue == value) {
    FillWithTable(length);
  } else {
    ClearOrRepeat(length);
  }
}

void TRLEEncoder::FillFromClear(int64_t length) {
  resetAt = codeBudget;
  runValue = value;
  int64_t k = 1;
  while (length > 0) {
    if (k == 1) {
      longestRun = 1;
      EmitPlain(value);
      length -= 1;
    } else if (length >= k) {
      // Set before EmitPlain, which may clear and zero longestRun; the reverse order would claim
      // runs the decoder has just dropped.
      longestRun = k;
      EmitPlain(RunCode(k));
      length -= k;
    } else {
      // The decoder learns one run longer than the longest so far from
      // whatever follows it.
      longestRun += 1;
      EmitPlain(length == 1 ? value : RunCode(length));
      length = 0;
    }
    k = emitted == 0 ? 1 : k + 1;
  }
  EndFill();
}

void TRLEEncoder::ClearOrRepeat(int64_t length) {
  // The 1 pays for the clear code: five pixels cost 1 + 3 codes against 5 and clear, while four
  // cost 1 + 3 against 4 and are repeated.
  if (1 + Triangle(length) < length) {
    EmitClear();
    FillFromClear(length);
    return;
  }
  for (int64_t i = 0; i < length; ++i) EmitPlain(value);
}

void TRLEEncoder::FillWithTable(int64_t length) {
  int64_t repeats = length / longestRun;
  int64_t left = length % longestRun;
  int64_t extra = left > 0 ? 1 : 0;
  if (emitted + repeats + extra > codeBudget) {
    // Spends the rest of the budget on longest runs; the last of them makes EmitPlain clear, so
    // the remaining pixels start a fresh table.
    repeats = codeBudget - emitted;
    left = length - repeats * longestRun;
    extra = 1 + Triangle(left);
  }
  if (1 + Triangle(length) < repeats + extra) {
    EmitClear();
    FillFromClear(length);
    return;
  }
  resetAt = codeBudget;
  const int longest_code = RunCode(longestRun);
  for (int64_t i = 0; i < repeats; ++i) EmitPlain(longest_code);
  if (left > 0) {
    if (clearFlag) {
      FillFromClear(left);
    } else {
      EmitPlain(left == 1 ? value : RunCode(left));
    }
  }
  EndFill();
}

void TRLEEncoder::EndFill() {
  resetAt = initialResetAt;
  if (emitted >= resetAt) EmitClear();
}

int64_t TRLEEncoder::Triangle(int64_t length) const {
  const int64_t m = codeBudget;
  const int64_t full = m * (m + 1) / 2;
  int64_t codes = (length / full) * m;
  length %= full;
  if (length > 0) codes += RunsToCover(length);
  return codes;
}

}  // namespace mirelo
