// Where the blocks of a GIF stream begin and end (GIF89a, "Data Stream"):
// the header, the zero bytes between blocks, the extent of an extension by
// its sub-block sizes, and the run of extensions in front of an image up to
// its Image Descriptor. The reader (gif/io) walks a file through this, and
// so does the size estimate of the converter (core/picture_probe.cpp): the
// two cannot disagree about which blocks a file holds or how large a frame is.
//
// The walker reads through the caller's checked reader, so data cut short
// end it with the caller's own error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "gif/coding/gif_records.h"
#include "platform/stream_reader.h"

namespace mirelo {

namespace gif_blocks {
inline constexpr uint8_t kExtensionIntroducer = 0x21;
inline constexpr uint8_t kImageSeparator = 0x2C;
inline constexpr uint8_t kTrailer = 0x3B;
inline constexpr uint8_t kGlobalTableFlag = 0x80;
}  // namespace gif_blocks

// Bytes of a colour table whose size field (the low three bits of a packed
// field) is `packed`: 2 << (packed & 7) entries of three bytes.
size_t ColorTableBytes(uint8_t packed);

// Reads the signature ("GIF" in any case, at the start or four bytes further
// on, as some files carry a prefix) and the Logical Screen Descriptor; the
// version is not checked. The reader then stands on the global colour table,
// if the screen has one. Raises GIFException "Invalid GIF signature".
TLogicalScreenDescriptor ReadGifScreen(StreamByteReader& in);

// What the block loop finds after the zero bytes between blocks, standing on
// its first byte.
enum class TGIFBlockStart {
  kFrame,    // an extension or an image: a frame starts here
  kTrailer,  // ";"
  kStray,    // any other byte: the file's blocks end here
  kEnd,      // the data end: a file may stop between blocks
};
TGIFBlockStart NextGifBlock(StreamByteReader& in);

// An extension block from its introducer to the byte after its terminator.
struct TGIFExtensionExtent {
  int64_t end = 0;
  // False when the data end inside the block.
  bool complete = false;
};

// The extent of the extension whose introducer the reader stands on, found
// from its sub-block sizes; the position is kept. Two blocks whose layout is
// fixed are known for a terminator that some writers leave out: the Graphic
// Control Extension (one sub-block of four bytes) and the looping extension
// (sub-blocks of three or five bytes). When such a block has an image
// separator, an extension introducer or the trailer where its next size
// byte should be, it ends there, before the block that follows, rather than
// swallow that block as data.
TGIFExtensionExtent MeasureGifExtension(StreamByteReader& in);

// The run of extensions in front of an image as the reader finds it. The
// walker moves past each extension by its extent whatever the visitor read
// of it, so a block the visitor cannot make sense of costs that block alone.
class TGIFExtensionVisitor {
 public:
  virtual ~TGIFExtensionVisitor() = default;
  // The reader stands on the extension's introducer.
  virtual void Extension(StreamByteReader& in, const TGIFExtensionExtent& extent) = 0;
  // A byte after an extension that is neither an introducer, a separator nor
  // the trailer ("Invalid extension introducer"). A zero byte then ends the
  // frame without an image; any other byte is read as an Image Descriptor.
  virtual void StrayByteAfterExtension() = 0;
};

// Walks the extensions from the reader's position and stops on the byte
// after them (not consumed), which it returns; nothing at the end of the data.
std::optional<uint8_t> WalkGifExtensions(StreamByteReader& in, TGIFExtensionVisitor& visitor);

// One frame: its extensions, then its image.
class TGIFFrameVisitor : public TGIFExtensionVisitor {
 public:
  // The Image Descriptor has been read; a width or height of 0 was replaced
  // by the logical screen's size (`resized`). The reader stands on the local
  // colour table or the image data.
  virtual void Image(StreamByteReader& in, const TImageDescriptor& descriptor, bool resized) = 0;
};

// Keeps the image's descriptor and passes over the extensions: what the
// converter's size estimate and the parse fuzzer take from frame 0.
class TGIFFirstImage final : public TGIFFrameVisitor {
 public:
  void Extension(StreamByteReader&, const TGIFExtensionExtent&) override {}
  void StrayByteAfterExtension() override {}
  void Image(StreamByteReader&, const TImageDescriptor& read, bool) override { descriptor = read; }

  std::optional<TImageDescriptor> descriptor;
};

// Walks one frame from its first block; returns after the image's
// descriptor was handed over, or when the frame ends without an image (the
// data end, the trailer, a zero byte after an extension).
void WalkGifFrame(StreamByteReader& in, uint16_t screen_width, uint16_t screen_height, TGIFFrameVisitor& visitor);

}  // namespace mirelo
