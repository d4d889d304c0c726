/*
 * Decodes the LZW data of one GIF frame bit by bit and sets the result beside that of
 * ReadFramePixels. Run reads the code size, then DecodeRows asks FetchIndex for one value per
 * pixel. FetchIndex empties the pending_ stack before ExpandCode turns another code into values,
 * and FetchCode appends sub-blocks to bytes_ as bits run short. A negative value passes up this
 * chain as the end of the data, while a bad code size or table throws. DecodeLZW records what
 * either decoder did with the same bytes, and CompareWithReference describes the first differing
 * pixel and both outcomes.
 */
#include "tests/gif/coding/lzw_reference_decoder.h"

#include <exception>
#include <sstream>
#include <string>

#include "gif/base/gif_exception.h"
#include "platform/stream.h"

namespace mirelo::testing {

namespace {

// Good for one frame only: Run does not reset the bit position, the terminator flag or primed_, so
// each frame needs a new object.
class ReferenceDecoder {
 public:
  ReferenceDecoder(TStream& stream, const TLZWWarning& warning) : stream_(stream), warning_(warning) {}

  void Run(uint8_t* pixels, int width, int height, bool interlaced, uint8_t fill) {
    if (width > 0 && height > 0) std::fill(pixels, pixels + static_cast<size_t>(width) * height, fill);
    uint8_t size_byte = 0;
    if (stream_.Read(&size_byte, 1) != 1) {
      if (width > 0 && height > 0) Warn(gif_texts::kPrematureEnd);
      return;
    }
    // With 11 the first codes are already 12 bits wide, the most that the 4096-entry tables can
    // index.
    if (size_byte > 11) throw GIFException(gif_texts::kInvalidData);
    minCodeSize_ = size_byte;
    clear_ = 1 << minCodeSize_;
    codeWidth_ = minCodeSize_ + 1;
    widthLimit_ = 2 * clear_;
    freeCode_ = clear_ + 2;
    const bool complete = DecodeRows(pixels, width, height, interlaced);
    // Codes used up when every pixel is there are no under-run.
    pixelsComplete_ = complete;
    // With all pixels delivered, this normally meets the end code, and EndOfData then moves the
    // stream past the remaining sub-blocks. If the terminator cut a code short, this second fetch
    // is the one that raises the under-run warning.
    FetchIndex();
    // Pixels left at the fill value because the data stopped where a
    // sub-block size was due.
    if (!complete && ranOut_ && !warnedEnd_) Warn(gif_texts::kPrematureEnd);
  }

 private:
  // False when the data end before the last pixel.
  bool DecodeRows(uint8_t* pixels, int width, int height, bool interlaced) {
    // Interlaced rows start at 0, 4, 2 and 1 with steps of 8, 8, 4 and 2. A height of 5 gives the
    // order 0, 4, 2, 1, 3; lower frames skip whole passes, hence the inner while.
    int row = 0;
    int step = 8;
    bool first_pass = true;
    for (int rows = 0; rows < height; ++rows) {
      for (int x = 0; x < width; ++x) {
        const int value = FetchIndex();
        if (value < 0) return false;
        pixels[static_cast<size_t>(interlaced ? row : rows) * width + x] = static_cast<uint8_t>(value);
      }
      if (!interlaced || rows + 1 == height) continue;
      row += step;
      while (row >= height) {
        if (!first_pass) step /= 2;
        first_pass = false;
        row = step / 2;
      }
    }
    return true;
  }

  void Warn(const char* text) const {
    if (pixelsComplete_ && std::string(text) == gif_texts::kDecoderUnderrun) return;
    if (warning_) warning_(text);
  }

  int Bit(size_t at) const { return (bytes_[at / 8] >> (at % 8)) & 1; }

  int FetchCode(int bits) {
    // The first code is a made-up clear, so the tables are set up even when the data do not begin
    // with one. A real leading clear is swallowed by the loop in ExpandCode.
    if (primed_) {
      primed_ = false;
      return clear_;
    }
    // An exact fit also reads the next size byte, so the terminator can be consumed together with
    // the last code. This decides where the stream is left.
    if (bitPos_ + static_cast<size_t>(bits) >= bitEnd_) {
      if (terminatorSeen_) {
        if (bitPos_ >= bitEnd_) Warn(gif_texts::kDecoderUnderrun);
        return -1;
      }
      for (;;) {
        uint8_t size = 0;
        if (stream_.Read(&size, 1) != 1) {
          ranOut_ = true;
          return -1;
        }
        if (size == 0) {
          terminatorSeen_ = true;
        } else {
          int64_t n = size;
          const int64_t left = stream_.Size() - stream_.Position();
          if (left < n) {
            Warn(gif_texts::kPrematureEnd);
            warnedEnd_ = true;
            n = std::max<int64_t>(left, 0);
          }
          const size_t old = bytes_.size();
          bytes_.resize(old + static_cast<size_t>(n));
          stream_.ReadBuffer(bytes_.data() + old, static_cast<size_t>(n));
          bitEnd_ = 8 * bytes_.size();
        }
        if (bitPos_ + static_cast<size_t>(bits) <= bitEnd_) break;
        if (terminatorSeen_) {
          // Drops the bits of the incomplete code without a warning; the next fetch then finds
          // nothing left and reports the under-run.
          bitPos_ = bitEnd_;
          return -1;
        }
      }
    }
    int code = 0;
    // Codes are packed from the lowest bit up and may cross bytes: 0x84 0x0B in 3-bit codes starts
    // with 4, 0, 6, the last taking two bits from 0x84 and one from 0x0B.
    for (int i = 0; i < bits; ++i) code |= Bit(bitPos_ + static_cast<size_t>(i)) << i;
    bitPos_ += static_cast<size_t>(bits);
    return code;
  }

  void EndOfData() {
    dataEnded_ = true;
    if (terminatorSeen_) return;
    for (;;) {
      uint8_t size = 0;
      if (stream_.Read(&size, 1) != 1 || size == 0) return;
      stream_.Seek(size, TSeekOrigin::soCurrent);
    }
  }

  void Push(int value) { pending_.push_back(value); }

  int ExpandCode() {
    if (dataEnded_) return -2;
    int code = FetchCode(codeWidth_);
    if (code < 0) return code;
    if (code == clear_) {
      for (int i = 0; i < 4096; ++i) {
        prefixOf_[i] = 0;
        suffixOf_[i] = i < clear_ ? i : 0;
      }
      codeWidth_ = minCodeSize_ + 1;
      widthLimit_ = 2 * clear_;
      freeCode_ = clear_ + 2;
      pending_.clear();
      do code = FetchCode(codeWidth_);
      while (code == clear_);
      if (code < 0) return code;
      // Right after a clear only a plain value is valid. It adds no table entry, as there is no
      // previous string to extend.
      if (code > clear_) {
        EndOfData();
        return -2;
      }
      firstValue_ = previousCode_ = code;
      return code;
    }
    if (code == clear_ + 1) {
      EndOfData();
      return -2;
    }
    const int incoming = code;
    // A code not yet in the table stands for the previous string plus its own first value, pushed
    // first because the stack delivers it last. With clear code 4, codes 4, 0, 6 give 0 and then
    // 0, 0.
    if (code >= freeCode_) {
      Push(firstValue_);
      code = previousCode_;
    }
    int steps = 0;
    while (code >= clear_) {
      Push(suffixOf_[code]);
      // A code above freeCode_ can make an entry its own prefix. With clear code 4, after 0, 7, 6
      // entry 7 has prefix 7, and the next 7 throws here. The step limit catches longer loops.
      if (prefixOf_[code] == code || ++steps > 4096) throw GIFException(gif_texts::kCircularTableEntry);
      code = prefixOf_[code];
    }
    firstValue_ = suffixOf_[code];
    Push(firstValue_);
    // The new entry is the previous string plus the first value of the current one, so it can only
    // be stored after the expansion. A full table stays as it is until a clear.
    if (freeCode_ <= 4095) {
      prefixOf_[freeCode_] = previousCode_;
      suffixOf_[freeCode_] = firstValue_;
      ++freeCode_;
      // With clear code 4, freeCode_ reaches 8 after two entries and codes grow from 3 to 4 bits.
      // Growth stops at 12 bits, when widthLimit_ is 4096.
      if (freeCode_ >= widthLimit_ && widthLimit_ <= 4095) {
        widthLimit_ *= 2;
        ++codeWidth_;
      }
    }
    previousCode_ = incoming;
    const int value = pending_.back();
    pending_.pop_back();
    return value;
  }

  int FetchIndex() {
    if (pending_.empty()) return ExpandCode();
    const int value = pending_.back();
    pending_.pop_back();
    return value;
  }

  TStream& stream_;
  const TLZWWarning& warning_;
  bool ranOut_ = false;
  bool warnedEnd_ = false;
  bool pixelsComplete_ = false;
  int minCodeSize_ = 0;
  int clear_ = 0;
  int codeWidth_ = 0;
  int widthLimit_ = 0;
  int freeCode_ = 0;
  int prefixOf_[4096] = {};
  int suffixOf_[4096] = {};
  std::vector<int> pending_;
  int firstValue_ = 0;
  int previousCode_ = 0;
  std::vector<uint8_t> bytes_;
  size_t bitPos_ = 0;
  size_t bitEnd_ = 0;
  bool terminatorSeen_ = false;
  bool primed_ = true;
  bool dataEnded_ = false;
};

std::string Describe(const LZWOutcome& o) {
  std::ostringstream out;
  out << "error \"" << o.error << "\", position " << o.position << ", warnings";
  for (const std::string& w : o.warnings) out << " \"" << w << "\"";
  return out.str();
}

}  // namespace

void ReferenceReadFramePixels(TStream& stream, uint8_t* pixels, int width, int height, bool interlaced, uint8_t fill,
                              const TLZWWarning& warning) {
  ReferenceDecoder(stream, warning).Run(pixels, width, height, interlaced, fill);
}

LZWOutcome DecodeLZW(std::span<const uint8_t> data, const LZWFrame& frame, bool reference) {
  LZWOutcome outcome;
  // A pixel that a decoder never writes keeps 0xEE and so shows up in the comparison, unless the
  // fill value is the same.
  outcome.pixels.assign(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height), 0xEE);
  TSpanStream stream(data);
  const TLZWWarning warning = [&](const std::string& text) { outcome.warnings.push_back(text); };
  try {
    (reference ? ReferenceReadFramePixels : ReadFramePixels)(stream, outcome.pixels.data(), frame.width, frame.height,
                                                             frame.interlaced, frame.fill, warning);
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  outcome.position = stream.Position();
  return outcome;
}

std::string CompareWithReference(std::span<const uint8_t> data, const LZWFrame& frame) {
  const LZWOutcome fast = DecodeLZW(data, frame);
  const LZWOutcome slow = DecodeLZW(data, frame, true);
  if (fast == slow) return "";
  std::ostringstream out;
  out << frame.width << " x " << frame.height << (frame.interlaced ? " interlaced" : "") << ", fill " << int{frame.fill}
      << ": ";
  if (fast.pixels != slow.pixels) {
    size_t at = 0;
    while (fast.pixels[at] == slow.pixels[at]) ++at;
    out << "pixel " << at << " is " << int{fast.pixels[at]} << ", reference " << int{slow.pixels[at]} << "; ";
  }
  out << "fast: " << Describe(fast) << "; reference: " << Describe(slow);
  return out.str();
}

bool SplitFuzzInput(std::span<const uint8_t> input, LZWFrame& frame, std::span<const uint8_t>& data) {
  constexpr size_t kHeader = 6;
  // A few megapixels: larger frames only measure the fuzzer's memory.
  constexpr int64_t kMaxPixels = int64_t{1} << 22;
  if (input.size() < kHeader) return false;
  // Bytes 0x2C 0x01 give 300. Sides reach 65535, so the product below needs 64 bits.
  frame.width = input[0] | (input[1] << 8);
  frame.height = input[2] | (input[3] << 8);
  frame.interlaced = (input[4] & 1) != 0;
  frame.fill = input[5];
  data = input.subspan(kHeader);
  return int64_t{frame.width} * frame.height <= kMaxPixels;
}

}  // namespace mirelo::testing
