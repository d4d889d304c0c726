#include "gif/coding/lzw_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "gif/base/gif_exception.h"
#include "gif/coding/gif_records.h"
#include "gif/coding/lzw_codes.h"
#include "platform/stream.h"
#include "platform/stream_reader.h"

namespace mirelo {

namespace {

// A larger minimum code size puts the clear code outside 12-bit codes.
constexpr int kMaxMinCodeSize = kMaxCodeWidth - 1;
// A prefix chain visits every table entry at most once unless it loops.
constexpr uint32_t kMaxChain = kCodeTableSize;
constexpr size_t kMaxSubBlock = 255;
// Codes are loaded four bytes at a time, also next to the last valid byte.
constexpr size_t kLoadSlack = 4;
// The unread bits of earlier sub-blocks (less than one code, so at most two
// bytes) followed by one sub-block.
constexpr size_t kWindowBytes = 2 + kMaxSubBlock + kLoadSlack;
constexpr size_t kReadAheadBytes = 16384;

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
      row_ += kInterlacePassStep[pass_];
      while (row_ >= height_ && pass_ < 3) row_ = kInterlacePassStart[++pass_];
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
    spans_ = &spans;
    const bool cut_off = spans.Next() && DecodePixels();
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
  // What the decoding loop keeps in registers as a local copy: pixel stores
  // could otherwise alias every member and force reloads after each byte.
  // The copy is written back around every call that may read the stream,
  // warn or raise, so that the pixels decoded so far are kept.
  struct TLoopState {
    uint8_t* out = nullptr;
    uint8_t* spanEnd = nullptr;
    TCodeReader bits;
    TCodeWidth width;
    uint32_t freeCode = 0;
    uint32_t previous = 0;
    uint8_t firstValue = 0;
    // Every entry's prefix precedes it, so lengths and first values are
    // known when the entry is made. Invalid codes can make an entry whose
    // prefix is assigned later; until the next clear, strings are then
    // measured by walking their chains.
    bool regular = true;
  };

  void Start(int code_size) {
    minCodeSize_ = code_size;
    clear_ = 1u << code_size;
    prefix_.fill(0);
    suffix_.fill(0);
    for (uint32_t i = 0; i < clear_; ++i) {
      suffix_[i] = first_[i] = static_cast<uint8_t>(i);
      length_[i] = 1;
    }
    state_.freeCode = clear_ + 2;
    ResetTable(state_);
  }

  // The table as a clear code leaves it. Only entries below the free code
  // were assigned since the last reset. The loop state never leaves the
  // inlined helpers, so that the compiler keeps it in registers: a byte
  // store could otherwise alias it and force reloads after every value.
  [[gnu::always_inline]] void ResetTable(TLoopState& s) {
    ClearEntries(s.freeCode);
    s.width = TCodeWidth::Initial(minCodeSize_);
    s.freeCode = clear_ + 2;
    s.regular = true;
  }

  [[gnu::noinline]] void ClearEntries(uint32_t free_code) {
    for (uint32_t i = clear_ + 2; i < free_code; ++i) prefix_[i] = suffix_[i] = 0;
  }

  void Warn(const char* text) const {
    if (pixelsComplete_ && std::strcmp(text, gif_texts::kDecoderUnderrun) == 0) return;
    if (warning_) warning_(text);
  }

  // The next code of the current width, or -1 when the data end first.
  [[gnu::always_inline]] int NextCode(TLoopState& s) {
    if (s.bits.HasMoreThan(s.width.bits)) return s.bits.Take(window_.data(), s.width.bits);
    Keep(s);
    const int code = FetchCodeAcrossSubBlocks(s.width.bits);
    s.bits = state_.bits;
    return code;
  }
  [[gnu::always_inline]] void Keep(const TLoopState& s) {
    state_ = s;
    spans_->at = s.out;
  }
  // Reads sub-blocks until the code is complete; -1 when the data end first.
  // A design decision: a code is never completed from stale bytes of an
  // earlier sub-block; sub-blocks too short to finish it are read in turn.
  // The next sub-block is read as soon as a code would reach the last valid
  // bit, which decides where the stream is left when decoding stops.
  int FetchCodeAcrossSubBlocks(int bits) {
    TCodeReader& reader = state_.bits;
    if (terminatorSeen_) {
      if (reader.pos >= reader.end) Warn(gif_texts::kDecoderUnderrun);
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
        const uint32_t from = reader.pos / 8;
        const uint32_t kept = reader.end / 8 - from;
        std::memmove(window_.data(), window_.data() + from, kept);
        reader.pos -= 8 * from;
        const size_t got = input_.Read(window_.data() + kept, static_cast<size_t>(size));
        if (got < static_cast<size_t>(size)) {
          Warn(gif_texts::kPrematureEnd);
          warnedEnd_ = true;
        }
        reader.end = 8 * (kept + static_cast<uint32_t>(got));
      }
      if (reader.end - reader.pos >= static_cast<uint32_t>(bits)) return reader.Take(window_.data(), bits);
      // A code cut off by the terminator is not completed from older bytes:
      // its bits are used up and the data end.
      if (terminatorSeen_) {
        reader.pos = reader.end;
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

  // The string of `code`, written backwards from its last value into
  // `target`: the previous string followed by its own first value when the
  // code is not yet in the table (any invalid code included).
  [[gnu::always_inline]] uint32_t ExpandString(TLoopState& s, uint32_t code, uint8_t*& target, uint8_t& first) {
    const bool extended = code >= s.freeCode;
    const uint32_t source = extended ? s.previous : code;
    uint32_t length = 0;
    if (s.regular) {
      length = length_[source];
      first = first_[source];
    } else {
      Keep(s);
      length = WalkChain(source, first);
    }
    length += extended ? 1 : 0;
    // Written through a local: a byte store may alias anything a reference
    // names, which would reload the loop's bound after every value.
    uint8_t* const start = length <= static_cast<size_t>(s.spanEnd - s.out) ? s.out : staged_.data();
    const uint8_t first_value = first;
    uint8_t* p = start + length - 1;
    if (extended) *p-- = s.firstValue;
    for (size_t link = source; p > start; link = prefix_[link]) *p-- = suffix_[link];
    *start = first_value;
    target = start;
    return length;
  }

  // The entry of the previous string and `first`, while the table has room;
  // the codes widen as it reaches each power of two.
  [[gnu::always_inline]] void AddEntry(TLoopState& s, uint8_t first) {
    if (s.freeCode >= kCodeTableSize) return;
    prefix_[s.freeCode] = static_cast<uint16_t>(s.previous);
    suffix_[s.freeCode] = first;
    if (s.regular) {
      length_[s.freeCode] = static_cast<uint16_t>(length_[s.previous] + 1);
      first_[s.freeCode] = first_[s.previous];
    }
    ++s.freeCode;
    s.width.Follow(s.freeCode);
  }

  // Moves the output on to the next span; false when none is left.
  [[gnu::always_inline]] bool NextSpan(TLoopState& s) {
    if (!spans_->Next()) return false;
    s.out = spans_->at;
    s.spanEnd = spans_->end;
    return true;
  }
  // Puts out a string expanded at `target`: in place, or copied from where
  // it was staged across the ends of rows. False when the pixels are
  // complete, with `cut_off` telling whether values were left over.
  [[gnu::always_inline]] bool PutString(TLoopState& s, const uint8_t* target, size_t length, bool& cut_off) {
    if (target == s.out) {
      s.out += length;
      return s.out != s.spanEnd || NextSpan(s);
    }
    const uint8_t* from = target;
    size_t left = length;
    for (;;) {
      const size_t part = std::min(left, static_cast<size_t>(s.spanEnd - s.out));
      std::memcpy(s.out, from, part);
      s.out += part;
      from += part;
      left -= part;
      if (s.out == s.spanEnd && !NextSpan(s)) {
        cut_off = left > 0;
        return false;
      }
      if (left == 0) return true;
    }
  }

  // Decodes codes into the spans until the pixels or the data end; true when
  // the last pixel cut a string off.
  bool DecodePixels();
  // One more code after the last pixel, so that an end code there lets the
  // surplus sub-blocks be skipped. A design decision: after an end code that
  // came early nothing more is read, where a literal reading would take the
  // next block's first byte as a sub-block size.
  void ReadOneMoreCode();

  TReadAhead input_;
  const TLZWWarning& warning_;
  TPixelSpans* spans_ = nullptr;

  int minCodeSize_ = 0;
  uint32_t clear_ = 0;
  TLoopState state_;

  std::array<uint16_t, kCodeTableSize> prefix_;
  std::array<uint8_t, kCodeTableSize> suffix_;
  std::array<uint8_t, kCodeTableSize> first_;
  std::array<uint16_t, kCodeTableSize> length_;
  // A string that does not fit the current span is built here first.
  std::array<uint8_t, kMaxChain + 2> staged_;

  std::array<uint8_t, kWindowBytes> window_{};
  bool terminatorSeen_ = false;
  bool dataEnded_ = false;
  bool ranOut_ = false;
  bool warnedEnd_ = false;
  bool pixelsComplete_ = false;
  // No code has been requested yet: decoding starts as after a clear code.
  bool primed_ = true;
};

bool TLZWDecoder::DecodePixels() {
  TLoopState s = state_;
  s.out = spans_->at;
  s.spanEnd = spans_->end;
  const uint32_t clear = clear_;
  const uint32_t end_code = clear + 1;
  primed_ = false;

  // Decoding starts as after a clear code.
  auto code = static_cast<int>(clear);
  for (;;) {
    const auto incoming = static_cast<uint32_t>(code);
    if (incoming == clear) {
      ResetTable(s);
      do code = NextCode(s);
      while (static_cast<uint32_t>(code) == clear);
      if (code < 0) break;
      // The first code of a table must be a literal; the end code or a
      // table code there (nothing to link to) ends the data.
      if (static_cast<uint32_t>(code) > clear) {
        Keep(s);
        EndOfData();
        return false;
      }
      s.previous = static_cast<uint32_t>(code);
      s.firstValue = static_cast<uint8_t>(code);
      *s.out++ = s.firstValue;
      if (s.out == s.spanEnd && !NextSpan(s)) break;
    } else if (incoming == end_code) {
      Keep(s);
      EndOfData();
      return false;
    } else {
      uint8_t* target = nullptr;
      uint8_t first = 0;
      const uint32_t length = ExpandString(s, incoming, target, first);
      AddEntry(s, first);
      s.previous = incoming;
      s.firstValue = first;
      // A code beyond the table becomes the prefix of the next entry before
      // it is assigned itself.
      if (incoming >= s.freeCode) s.regular = false;
      bool cut_off = false;
      if (!PutString(s, target, length, cut_off)) {
        Keep(s);
        return cut_off;
      }
    }
    code = NextCode(s);
    if (code < 0) break;
  }
  Keep(s);
  return false;
}

void TLZWDecoder::ReadOneMoreCode() {
  if (dataEnded_) return;
  // Without pixels, the first code requested is the clear code that starts
  // every stream.
  int code = primed_ ? static_cast<int>(clear_) : NextCode(state_);
  primed_ = false;
  if (code < 0) return;
  if (static_cast<uint32_t>(code) == clear_ + 1) {
    EndOfData();
  } else if (static_cast<uint32_t>(code) == clear_) {
    ResetTable(state_);
    do code = NextCode(state_);
    while (static_cast<uint32_t>(code) == clear_);
    if (code > static_cast<int>(clear_)) EndOfData();
  } else if (!state_.regular) {
    // The string itself is not needed, but a looping chain is still an error.
    uint8_t first = 0;
    const auto incoming = static_cast<uint32_t>(code);
    WalkChain(incoming >= state_.freeCode ? state_.previous : incoming, first);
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
