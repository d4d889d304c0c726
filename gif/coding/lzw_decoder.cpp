#include "gif/coding/lzw_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "gif/base/gif_exception.h"
#include "platform/stream.h"
#include "platform/stream_reader.h"

namespace mirelo {

namespace {

constexpr int kMaxCodeWidth = 12;
constexpr uint32_t kTableSize = 1u << kMaxCodeWidth;
// A larger minimum code size puts the clear code outside 12-bit codes.
constexpr int kMaxMinCodeSize = kMaxCodeWidth - 1;
// A prefix chain visits every table entry at most once unless it loops.
constexpr uint32_t kMaxChain = kTableSize;
constexpr size_t kMaxSubBlock = 255;
// Codes are loaded four bytes at a time, also next to the last valid byte.
constexpr size_t kLoadSlack = 4;
// The unread bits of earlier sub-blocks (less than one code, so at most two
// bytes) followed by one sub-block.
constexpr size_t kWindowBytes = 2 + kMaxSubBlock + kLoadSlack;
constexpr size_t kReadAheadBytes = 16384;

// GIF89a, Appendix E: rows 0, 8, 16, …; then 4, 12, …; then 2, 6, …; then
// 1, 3, 5, ….
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

uint32_t LoadU32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The stream read in large pieces through the checked reader, so that a file
// is not read a sub-block at a time; what was read and not used is given
// back at the end.
class TReadAhead {
 public:
  explicit TReadAhead(TStream& stream) : reader_(stream, &RaisePrematureEnd) {}

  // -1 at the end of the stream.
  int ReadByte() {
    if (pos_ == end_ && !Fill()) return -1;
    return buffer_[pos_++];
  }
  // Up to n bytes; fewer only at the end of the stream.
  size_t Read(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (pos_ == end_ && !Fill()) break;
      const size_t part = std::min(n - done, end_ - pos_);
      std::memcpy(out + done, buffer_.data() + pos_, part);
      pos_ += part;
      done += part;
    }
    return done;
  }
  // Moves forward by n bytes, past the end of the stream as a seek would.
  void Skip(size_t n) {
    if (n <= end_ - pos_) {
      pos_ += n;
      return;
    }
    reader_.SeekRelative(static_cast<int64_t>(n - (end_ - pos_)));
    pos_ = end_ = 0;
  }
  // Sets the stream back to the first byte not consumed.
  void GiveBack() {
    if (end_ > pos_) reader_.SeekRelative(-static_cast<int64_t>(end_ - pos_));
    pos_ = end_ = 0;
  }

 private:
  bool Fill() {
    pos_ = 0;
    end_ = reader_.ReadUpTo(buffer_.data(), buffer_.size());
    return end_ > 0;
  }

  StreamByteReader reader_;
  std::array<uint8_t, kReadAheadBytes> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

// The stretches of the pixel buffer in decoding order: the whole buffer, or
// one row at a time in the interlaced passes.
class TPixelSpans {
 public:
  TPixelSpans(uint8_t* pixels, int width, int height, bool interlaced)
      : pixels_(pixels),
        width_(width > 0 && height > 0 ? static_cast<size_t>(width) : 0),
        height_(width > 0 && height > 0 ? height : 0),
        interlaced_(interlaced) {}

  // Moves `at` and `end` to the next stretch; false when there is none.
  bool Next() {
    if (rowsDone_ == height_) return false;
    if (!interlaced_) {
      rowsDone_ = height_;
      at = pixels_;
      end = pixels_ + width_ * static_cast<size_t>(height_);
      return true;
    }
    if (rowsDone_ > 0) {
      row_ += kPassStep[pass_];
      while (row_ >= height_ && pass_ < 3) row_ = kPassStart[++pass_];
    }
    ++rowsDone_;
    at = pixels_ + static_cast<size_t>(row_) * width_;
    end = at + width_;
    return true;
  }
  // Gives every pixel from `at` on the fill value; true when there was one.
  bool FillRest(uint8_t fill) {
    bool filled = false;
    do {
      filled = filled || at != end;
      std::fill(at, end, fill);
    } while (Next());
    return filled;
  }

  // Every pixel has had its value from the data.
  bool Complete() const { return rowsDone_ == height_ && at == end; }

  uint8_t* at = nullptr;
  uint8_t* end = nullptr;

 private:
  uint8_t* pixels_;
  size_t width_;
  int height_;
  bool interlaced_;
  int rowsDone_ = 0;
  int row_ = 0;
  int pass_ = 0;
};

class TLZWDecoder {
 public:
  TLZWDecoder(TStream& stream, const TLZWWarning& warning) : input_(stream), warning_(warning) {}

  void Decode(TPixelSpans& spans) {
    const int code_size = input_.ReadByte();
    // Data that end before the code size byte leave the fill value.
    if (code_size < 0) {
      ranOut_ = true;
      return;
    }
    if (code_size > kMaxMinCodeSize) throw GIFException(gif_texts::kInvalidData);
    Start(code_size);
    const bool cut_off = spans.Next() && DecodePixels(spans);
    // A string cut off by the last pixel ends the data there; otherwise one
    // more code is read, and when it is the end code the surplus sub-blocks
    // are skipped.
    // A design decision: that code finding the data used up is no under-run
    // when every pixel is there (a writer that leaves out the end code).
    if (!cut_off) {
      pixelsComplete_ = spans.Complete();
      ReadOneMoreCode();
    }
  }
  void GiveBack() { input_.GiveBack(); }
  // The data ended where a size byte was due, and no warning said so yet.
  bool RanOutSilently() const { return ranOut_ && !warnedEnd_; }

 private:
  void Start(int code_size) {
    minCodeSize_ = code_size;
    clear_ = 1u << code_size;
    prefix_.fill(0);
    suffix_.fill(0);
    for (uint32_t i = 0; i < clear_; ++i) {
      suffix_[i] = first_[i] = static_cast<uint8_t>(i);
      length_[i] = 1;
    }
    freeCode_ = clear_ + 2;
    ResetTable();
  }

  // The table as a clear code leaves it. Only entries below the free code
  // were assigned since the last reset.
  void ResetTable() {
    for (uint32_t i = clear_ + 2; i < freeCode_; ++i) prefix_[i] = suffix_[i] = 0;
    codeWidth_ = minCodeSize_ + 1;
    widthLimit_ = 2 * clear_;
    freeCode_ = clear_ + 2;
    regular_ = true;
  }

  void Warn(const char* text) const {
    if (pixelsComplete_ && std::strcmp(text, gif_texts::kDecoderUnderrun) == 0) return;
    if (warning_) warning_(text);
  }

  // The next code when the window holds more bits than the code needs.
  int TakeCode(int bits) {
    const uint32_t value = LoadU32le(window_.data() + bitPos_ / 8) >> (bitPos_ % 8);
    bitPos_ += static_cast<uint32_t>(bits);
    return static_cast<int>(value & ((1u << bits) - 1));
  }
  int FetchCode(int bits) {
    if (bitEnd_ - bitPos_ > static_cast<uint32_t>(bits)) return TakeCode(bits);
    return FetchCodeAcrossSubBlocks(bits);
  }
  // Reads sub-blocks until the code is complete; -1 when the data end first.
  // A design decision: a code is never completed from stale bytes of an
  // earlier sub-block; sub-blocks too short to finish it are read in turn.
  // The next sub-block is read as soon as a code would reach the last valid
  // bit, which decides where the stream is left when decoding stops.
  int FetchCodeAcrossSubBlocks(int bits) {
    if (terminatorSeen_) {
      if (bitPos_ >= bitEnd_) Warn(gif_texts::kDecoderUnderrun);
      return -1;
    }
    for (;;) {
      const int size = input_.ReadByte();
      if (size < 0) {
        ranOut_ = true;
        return -1;
      }
      if (size == 0) {
        terminatorSeen_ = true;
      } else {
        // Less than one code is left unread, at most two bytes.
        const uint32_t from = bitPos_ / 8;
        const uint32_t kept = bitEnd_ / 8 - from;
        std::memmove(window_.data(), window_.data() + from, kept);
        bitPos_ -= 8 * from;
        const size_t got = input_.Read(window_.data() + kept, static_cast<size_t>(size));
        if (got < static_cast<size_t>(size)) {
          Warn(gif_texts::kPrematureEnd);
          warnedEnd_ = true;
        }
        bitEnd_ = 8 * (kept + static_cast<uint32_t>(got));
      }
      if (bitEnd_ - bitPos_ >= static_cast<uint32_t>(bits)) return TakeCode(bits);
      // A code cut off by the terminator is not completed from older bytes:
      // its bits are used up and the data end.
      if (terminatorSeen_) {
        bitPos_ = bitEnd_;
        return -1;
      }
    }
  }

  // The end code: nothing more is read for this frame, and the sub-blocks
  // up to the terminator are skipped.
  void EndOfData() {
    dataEnded_ = true;
    if (terminatorSeen_) return;
    for (int size = input_.ReadByte(); size > 0; size = input_.ReadByte()) input_.Skip(static_cast<size_t>(size));
  }

  // The length of the string of a code in a table that holds forward links
  // (only corrupt data make them), and its first value. A chain longer than
  // the table loops, through one entry or several: an error.
  uint32_t WalkChain(uint32_t code, uint8_t& first) const {
    uint32_t length = 1;
    while (code >= clear_) {
      if (length > kMaxChain) throw GIFException(gif_texts::kCircularTableEntry);
      code = prefix_[code];
      ++length;
    }
    first = static_cast<uint8_t>(code);
    return length;
  }

  // Decodes codes into the spans until the pixels or the data end; true when
  // the last pixel cut a string off.
  bool DecodePixels(TPixelSpans& spans);
  // One more code after the last pixel, so that an end code there lets the
  // surplus sub-blocks be skipped. A design decision: after an end code that
  // came early nothing more is read, where a literal reading would take the
  // next block's first byte as a sub-block size.
  void ReadOneMoreCode();

  TReadAhead input_;
  const TLZWWarning& warning_;

  int minCodeSize_ = 0;
  uint32_t clear_ = 0;
  int codeWidth_ = 0;
  uint32_t widthLimit_ = 0;
  uint32_t freeCode_ = 0;
  // Every entry's prefix precedes it, so lengths and first values are known
  // when the entry is made. Invalid codes can make an entry whose prefix is
  // assigned later; until the next clear, strings are then measured by
  // walking their chains.
  bool regular_ = true;
  uint32_t previousCode_ = 0;
  uint8_t firstValue_ = 0;

  std::array<uint16_t, kTableSize> prefix_;
  std::array<uint8_t, kTableSize> suffix_;
  std::array<uint8_t, kTableSize> first_;
  std::array<uint16_t, kTableSize> length_;
  // A string that does not fit the current span is built here first.
  std::array<uint8_t, kMaxChain + 2> staged_;

  std::array<uint8_t, kWindowBytes> window_{};
  uint32_t bitPos_ = 0;
  uint32_t bitEnd_ = 0;
  bool terminatorSeen_ = false;
  bool dataEnded_ = false;
  bool ranOut_ = false;
  bool warnedEnd_ = false;
  bool pixelsComplete_ = false;
  // No code has been requested yet: decoding starts as after a clear code.
  bool primed_ = true;
};

bool TLZWDecoder::DecodePixels(TPixelSpans& spans) {
  // The loop keeps its state in locals: pixel stores could otherwise alias
  // every member and force reloads after each byte.
  uint8_t* out = spans.at;
  uint8_t* span_end = spans.end;
  const uint32_t clear = clear_;
  const uint32_t end_code = clear + 1;
  int width = codeWidth_;
  uint32_t width_limit = widthLimit_;
  uint32_t free_code = freeCode_;
  uint32_t previous = 0;
  uint8_t first_value = 0;
  bool regular = true;
  uint32_t bit_pos = bitPos_;
  uint32_t bit_end = bitEnd_;
  const uint8_t* window = window_.data();
  primed_ = false;

  // The slow paths below may warn or raise: the pixels decoded so far are
  // then kept.
  auto fetch = [&](int bits) {
    if (bit_end - bit_pos > static_cast<uint32_t>(bits)) {
      const uint32_t value = LoadU32le(window + bit_pos / 8) >> (bit_pos % 8);
      bit_pos += static_cast<uint32_t>(bits);
      return static_cast<int>(value & ((1u << bits) - 1));
    }
    spans.at = out;
    bitPos_ = bit_pos;
    bitEnd_ = bit_end;
    const int code = FetchCodeAcrossSubBlocks(bits);
    bit_pos = bitPos_;
    bit_end = bitEnd_;
    return code;
  };
  auto save = [&] {
    spans.at = out;
    codeWidth_ = width;
    widthLimit_ = width_limit;
    freeCode_ = free_code;
    previousCode_ = previous;
    firstValue_ = first_value;
    regular_ = regular;
    bitPos_ = bit_pos;
    bitEnd_ = bit_end;
  };
  // After the last pixel of a span, the next span; false when none is left.
  auto next_span = [&] {
    if (!spans.Next()) return false;
    out = spans.at;
    span_end = spans.end;
    return true;
  };

  // Decoding starts as after a clear code.
  int code = static_cast<int>(clear);
  for (;;) {
    if (static_cast<uint32_t>(code) == clear) {
      freeCode_ = free_code;
      ResetTable();
      width = codeWidth_;
      width_limit = widthLimit_;
      free_code = freeCode_;
      regular = true;
      do code = fetch(width);
      while (static_cast<uint32_t>(code) == clear);
      if (code < 0) break;
      // The first code of a table must be a literal; the end code or a
      // table code there (nothing to link to) ends the data.
      if (static_cast<uint32_t>(code) > clear) {
        save();
        EndOfData();
        return false;
      }
      previous = static_cast<uint32_t>(code);
      first_value = static_cast<uint8_t>(code);
      *out++ = first_value;
      if (out == span_end && !next_span()) break;
    } else if (static_cast<uint32_t>(code) == end_code) {
      save();
      EndOfData();
      return false;
    } else {
      // A code not yet in the table (and any invalid code) stands for the
      // previous string followed by that string's first value.
      const uint32_t incoming = static_cast<uint32_t>(code);
      const bool extended = incoming >= free_code;
      const uint32_t source = extended ? previous : incoming;
      uint32_t length = 0;
      uint8_t first = 0;
      if (regular) {
        length = length_[source];
        first = first_[source];
      } else {
        spans.at = out;
        length = WalkChain(source, first);
      }
      length += extended ? 1 : 0;

      // The string is written backwards from its last value.
      uint8_t* target = length <= static_cast<size_t>(span_end - out) ? out : staged_.data();
      uint8_t* p = target + length - 1;
      if (extended) *p-- = first_value;
      for (uint32_t link = source; p > target; link = prefix_[link]) *p-- = suffix_[link];
      *target = first;

      if (free_code < kTableSize) {
        prefix_[free_code] = static_cast<uint16_t>(previous);
        suffix_[free_code] = first;
        if (regular) {
          length_[free_code] = static_cast<uint16_t>(length_[previous] + 1);
          first_[free_code] = first_[previous];
        }
        ++free_code;
        if (free_code >= width_limit && width_limit < kTableSize) {
          width_limit *= 2;
          ++width;
        }
      }
      previous = incoming;
      first_value = first;
      // A code beyond the table becomes the prefix of the next entry before
      // it is assigned itself.
      if (incoming >= free_code) regular = false;

      if (target == out) {
        out += length;
        if (out == span_end && !next_span()) break;
      } else {
        // Across the end of a row or of the pixels.
        const uint8_t* from = target;
        size_t left = length;
        for (;;) {
          const size_t part = std::min(left, static_cast<size_t>(span_end - out));
          std::memcpy(out, from, part);
          out += part;
          from += part;
          left -= part;
          if (out == span_end && !next_span()) {
            save();
            return left > 0;
          }
          if (left == 0) break;
        }
      }
    }
    code = fetch(width);
    if (code < 0) break;
  }
  save();
  return false;
}

void TLZWDecoder::ReadOneMoreCode() {
  if (dataEnded_) return;
  // Without pixels, the first code requested is the clear code that starts
  // every stream.
  int code = primed_ ? static_cast<int>(clear_) : FetchCode(codeWidth_);
  primed_ = false;
  if (code < 0) return;
  if (static_cast<uint32_t>(code) == clear_ + 1) {
    EndOfData();
  } else if (static_cast<uint32_t>(code) == clear_) {
    ResetTable();
    do code = FetchCode(codeWidth_);
    while (static_cast<uint32_t>(code) == clear_);
    if (code > static_cast<int>(clear_)) EndOfData();
  } else if (!regular_) {
    // The string itself is not needed, but a looping chain is still an error.
    uint8_t first = 0;
    const auto incoming = static_cast<uint32_t>(code);
    WalkChain(incoming >= freeCode_ ? previousCode_ : incoming, first);
  }
}

}  // namespace

void ReadFramePixels(TStream& stream, uint8_t* pixels, int width, int height, bool interlaced, uint8_t fill,
                     const TLZWWarning& warning) {
  TPixelSpans spans(pixels, width, height, interlaced);
  const auto decoder = std::make_unique<TLZWDecoder>(stream, warning);
  try {
    decoder->Decode(spans);
  } catch (...) {
    spans.FillRest(fill);
    decoder->GiveBack();
    throw;
  }
  // Pixels filled in because the data stopped, not because an end code came
  // early, are a guess the caller is told about.
  if (spans.FillRest(fill) && decoder->RanOutSilently() && warning) warning(gif_texts::kPrematureEnd);
  decoder->GiveBack();
}

}  // namespace mirelo
