/*
 * Finds block boundaries by moving the caller's reader, whose position is the only state these
 * functions share. The screen is read first, and a global colour table has to be passed before
 * blocks are looked for. A frame walk measures each extension, shows it to the visitor and jumps
 * to the measured end, until another byte turns up and the Image Descriptor is read there.
 * Functions that look ahead put the byte back, so the next one sees its block whole.
 */
#include "gif/coding/gif_block_walker.h"

#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "gif/base/gif_exception.h"

namespace mirelo {

namespace {

// A signature may follow a 4-byte prefix (some writers put a length or a
// marker in front of the file).
constexpr int64_t kSignaturePrefixBytes = 4;
constexpr size_t kSignatureBytes = 6;  // "GIF" and the version
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr size_t kIdentityBytes = 11;

bool IsSignature(const uint8_t* bytes) {
  return std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' && std::toupper(bytes[2]) == 'F';
}

bool StartsBlock(uint8_t byte) {
  return byte == gif_blocks::kExtensionIntroducer || byte == gif_blocks::kImageSeparator ||
         byte == gif_blocks::kTrailer;
}

// The identities of the looping extension, whose sub-blocks are short.
bool IsLoopIdentity(const std::array<uint8_t, kIdentityBytes>& identity) {
  return std::memcmp(identity.data(), "NETSCAPE2.0", kIdentityBytes) == 0 ||
         std::memcmp(identity.data(), "ANIMEXTS1.0", kIdentityBytes) == 0;
}

}  // namespace

// A size field of 0 gives 2 entries in 6 bytes, 7 gives 256 entries in 768 bytes.
size_t ColorTableBytes(uint8_t packed) { return size_t{3} * (size_t{2} << (packed & 7)); }

TLogicalScreenDescriptor ReadGifScreen(StreamByteReader& in) {
  const int64_t start = in.Position();
  uint8_t signature[kSignatureBytes];
  in.ReadExact(signature, sizeof signature);
  if (!IsSignature(signature)) {
    // Counted from the start, not from the six bytes just read: the second try covers bytes 4 to
    // 9.
    in.SetPosition(start + kSignaturePrefixBytes);
    in.ReadExact(signature, sizeof signature);
    if (!IsSignature(signature)) throw GIFException(gif_texts::kInvalidSignature);
  }
  TLogicalScreenDescriptor screen;
  in.ReadExact(screen.data(), TLogicalScreenDescriptor::kSize);
  return screen;
}

TGIFBlockStart NextGifBlock(StreamByteReader& in) {
  std::optional<uint8_t> byte = in.NextByte();
  while (byte && *byte == 0) byte = in.NextByte();
  if (!byte) return TGIFBlockStart::kEnd;
  in.SeekRelative(-1);
  if (*byte == gif_blocks::kTrailer) return TGIFBlockStart::kTrailer;
  if (*byte == gif_blocks::kExtensionIntroducer || *byte == gif_blocks::kImageSeparator) return TGIFBlockStart::kFrame;
  return TGIFBlockStart::kStray;
}

TGIFExtensionExtent MeasureGifExtension(StreamByteReader& in) {
  const int64_t start = in.Position();
  TGIFExtensionExtent extent;
  // Every exit goes through here, which puts the reader back on the introducer for the visitor.
  auto finish = [&](int64_t end, bool complete) {
    extent.end = end;
    extent.complete = complete;
    in.SetPosition(start);
    return extent;
  };
  in.SeekRelative(1);  // the introducer
  const std::optional<uint8_t> label = in.NextByte();
  if (!label) return finish(in.Position(), false);
  bool known_layout = *label == kGraphicControlLabel;
  bool first = true;
  for (;;) {
    const std::optional<uint8_t> size = in.NextByte();
    if (!size) return finish(in.Position(), false);
    if (*size == 0) return finish(in.Position(), true);
    // Elsewhere these values are ordinary sizes (0x2C is 44), hence the known layout. The byte
    // belongs to the next block, so the end lies before it: in 21 F9 04, four data bytes, 2C, the
    // end is offset 7.
    if (!first && known_layout && StartsBlock(*size)) return finish(in.Position() - 1, true);
    // Capping the end at the data's size keeps the later jump inside the data.
    if (in.Remaining() < *size) return finish(in.Size(), false);
    // Reading the identity moves the reader as far as skipping it would, so both branches reach
    // the next size byte.
    if (first && *label == kApplicationLabel && *size == kIdentityBytes) {
      std::array<uint8_t, kIdentityBytes> identity{};
      in.ReadExact(identity.data(), identity.size());
      known_layout = IsLoopIdentity(identity);
    } else {
      in.SeekRelative(*size);
    }
    first = false;
  }
}

std::optional<uint8_t> WalkGifExtensions(StreamByteReader& in, TGIFExtensionVisitor& visitor) {
  for (;;) {
    const std::optional<uint8_t> byte = in.NextByte();
    if (!byte) return std::nullopt;
    in.SeekRelative(-1);
    if (*byte != gif_blocks::kExtensionIntroducer) {
      if (*byte != gif_blocks::kImageSeparator && *byte != gif_blocks::kTrailer) visitor.StrayByteAfterExtension();
      return byte;
    }
    const TGIFExtensionExtent extent = MeasureGifExtension(in);
    visitor.Extension(in, extent);
    // An incomplete extent ends where the data do, so the next round finds no byte and stops.
    in.SetPosition(extent.end);
  }
}

void WalkGifFrame(StreamByteReader& in, uint16_t screen_width, uint16_t screen_height, TGIFFrameVisitor& visitor) {
  const std::optional<uint8_t> next = WalkGifExtensions(in, visitor);
  // The trailer or zero byte stays unread, for NextGifBlock to report or skip.
  if (!next || *next == gif_blocks::kTrailer || *next == 0) return;
  // The separator is kept as read: a stray byte stands in its place.
  TImageDescriptor descriptor;
  in.ReadExact(descriptor.data(), TImageDescriptor::kSize);
  const bool resized = descriptor.Width() == 0 || descriptor.Height() == 0;
  // One zero side replaces both: 0 x 50 on a 320 x 200 screen becomes 320 x 200.
  if (resized) {
    descriptor.SetWidth(screen_width);
    descriptor.SetHeight(screen_height);
  }
  visitor.Image(in, descriptor, resized);
}

}  // namespace mirelo
