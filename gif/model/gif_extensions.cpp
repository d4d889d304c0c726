/*
 * Reads and writes the extension blocks that accompany GIF frames. Each concrete class offers a
 * static descriptor with a factory, through which a reader can create the object before calling
 * LoadFromStream. Loading starts at the introducer byte, checks it and the label, then takes the
 * fixed record, if the block has one, and the data sub-blocks; saving follows the same order.
 * Application extensions handle the identity in their base class and leave the sub-blocks to
 * WritePayload and ReadPayload. The graphic control extension also shares state with its frame,
 * which points back to it and holds its own transparency flag.
 */
#include "gif/model/gif_extensions.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "gif/base/gif_exception.h"
#include "gif/model/gif_frame.h"
#include "platform/byte_writer.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

// A sub-block's length is a single byte, so this is the largest piece, and a buffer of this size
// holds whatever length is read.
constexpr size_t kMaxSubBlock = 255;

// Gives each class a plain function whose address fits the create pointer of its descriptor.
template <typename T>
std::unique_ptr<TGIFExtension> Create(TGIFSubImage* owner_frame) {
  return std::make_unique<T>(owner_frame);
}

}  // namespace

// --- base -------------------------------------------------------------------

TGIFExtension::TGIFExtension(TGIFSubImage* owner_frame)
    : TGIFItem(owner_frame != nullptr ? owner_frame->OwnerImage() : nullptr), ownerFrame(owner_frame) {}

// For classes whose label alone decides; the stream is left untouched.
const TGIFExtensionClass* TGIFExtension::ResolveOwnClass(const TGIFExtensionClass& self, TStream&) { return &self; }

void TGIFExtension::WriteIntroducer(TStream& stream) const {
  const uint8_t head[2] = {kIntroducer, ExtensionLabel()};
  stream.WriteBuffer(head, sizeof head);
}

// The stream must stand on the introducer, not after it. Both bytes are consumed before either is
// checked.
void TGIFExtension::ReadIntroducer(TStream& stream) const {
  uint8_t head[2];
  GifReader(stream).ReadExact(head, sizeof head);
  if (head[0] != kIntroducer) throw GIFException(gif_texts::kInvalidExtensionIntroducer);
  if (head[1] != ExtensionLabel()) throw GIFException(gif_texts::kExtensionMismatch);
}

// --- text sub-blocks ----------------------------------------------------------

void WriteTextSubBlocks(TStream& stream, const std::vector<std::string>& lines) {
  // Collected in memory first, so the stream sees one write for all lines and the terminator.
  std::vector<uint8_t> out;
  ByteWriter writer(out);
  for (const std::string& line : lines) {
    // A line of 600 bytes becomes pieces of 255, 255 and 90, which ReadTextLines returns as three
    // lines. An empty line must skip the loop, because a zero length would end the list.
    for (size_t at = 0; at < line.size(); at += kMaxSubBlock) {
      const size_t piece = std::min(kMaxSubBlock, line.size() - at);
      writer.U8(static_cast<uint8_t>(piece));
      writer.Bytes({reinterpret_cast<const uint8_t*>(line.data()) + at, piece});
    }
  }
  writer.U8(0);
  stream.WriteBuffer(out);
}

void ReadTextLines(TStream& stream, std::vector<std::string>& lines) {
  StreamByteReader in = GifReader(stream);
  lines.clear();
  char text[kMaxSubBlock];
  // A missing terminator ends the lines as well as a zero-sized block.
  for (std::optional<uint8_t> size = in.NextByte(); size && *size != 0; size = in.NextByte()) {
    in.ReadExact(text, *size);
    // The whole block has been consumed even if the text stops early: 5 bytes holding "ab", a zero
    // and "cd" give the line "ab", and the next length byte is still found.
    lines.emplace_back(text, strnlen(text, *size));
  }
}

// --- Graphic Control Extension -------------------------------------------

const TGIFExtensionClass& TGIFGraphicControlExtension::StaticClass() {
  // Built on the first call and shared afterwards, so the descriptor's address stays the same for
  // the whole run.
  static const TGIFExtensionClass cls{"TGIFGraphicControlExtension", &Create<TGIFGraphicControlExtension>,
                                      &TGIFExtension::ResolveOwnClass};
  return cls;
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* owner_frame) : TGIFExtension(owner_frame) {
  // The record carries its own size byte, since saving writes it directly after the label.
  controlRecord.SetBlockSize(4);
  // The first control extension of a frame wins; a later one does not displace it. The frame's
  // pointer does not own the object.
  if (ownerFrame != nullptr && ownerFrame->controlBlock == nullptr) ownerFrame->controlBlock = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (ownerFrame == nullptr) return;
  if (Transparent()) ownerFrame->hasTransparency = false;
  // Cleared only if it points here, so that destroying a second control extension does not detach
  // the first.
  if (ownerFrame->controlBlock == this) ownerFrame->controlBlock = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(TStream& stream) {
  uint8_t block[2 + TGraphicControlRecord::kSize] = {kIntroducer, kLabel};
  std::memcpy(block + 2, controlRecord.data(), TGraphicControlRecord::kSize);
  stream.WriteBuffer(block, sizeof block);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) {
  ReadIntroducer(stream);
  // Filled aside and copied over only once complete, so a short read cannot leave a half-changed
  // record.
  TGraphicControlRecord record;
  // A record cut short only warns: the frame keeps its present settings.
  if (GifReader(stream).ReadUpTo(record.data(), TGraphicControlRecord::kSize) < TGraphicControlRecord::kSize) {
    ReportWarning(1, gif_texts::kPrematureEnd);
    return;
  }
  controlRecord = record;
  if (Transparent() && ownerFrame != nullptr) ownerFrame->hasTransparency = true;
}

bool TGIFGraphicControlExtension::Transparent() const {
  return (controlRecord.PackedFields() & TGraphicControlRecord::kTransparentFlag) != 0;
}

void TGIFGraphicControlExtension::SetTransparent(bool value) {
  uint8_t packed = controlRecord.PackedFields();
  packed = value ? static_cast<uint8_t>(packed | TGraphicControlRecord::kTransparentFlag)
                 : static_cast<uint8_t>(packed & ~TGraphicControlRecord::kTransparentFlag);
  controlRecord.SetPackedFields(packed);
  // The packed bit and the frame's flag are kept in step here; changing the record without this
  // call would let them drift apart.
  if (ownerFrame != nullptr) ownerFrame->hasTransparency = value;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t index) {
  if (ownerFrame != nullptr) {
    const TGIFColorMap& colors = ownerFrame->ActiveColors();
    // With 4 colours, index 4 warns and is stored as 0. An empty table gives no limit to check
    // against, so any index is then accepted.
    if (colors.EntryCount() > 0 && index >= colors.EntryCount()) {
      ReportWarning(1, gif_texts::kInvalidColorIndex);
      index = 0;
    }
  }
  controlRecord.SetTransparentColorIndex(index);
}

bool TGIFGraphicControlExtension::UserInput() const {
  return (controlRecord.PackedFields() & TGraphicControlRecord::kUserInputFlag) != 0;
}

uint8_t TGIFGraphicControlExtension::Disposal() const {
  return static_cast<uint8_t>((controlRecord.PackedFields() & TGraphicControlRecord::kDisposalMask) >>
                              TGraphicControlRecord::kDisposalShift);
}

void TGIFGraphicControlExtension::SetDisposal(uint8_t value) {
  // The disposal bits are cleared first, which keeps the transparency and user input flags. A
  // value of 9 is stored as 1.
  const uint8_t kept = controlRecord.PackedFields() & static_cast<uint8_t>(~TGraphicControlRecord::kDisposalMask);
  controlRecord.SetPackedFields(static_cast<uint8_t>(kept | ((value & 7u) << TGraphicControlRecord::kDisposalShift)));
}

// --- Plain Text Extension --------------------------------------------------

const TGIFExtensionClass& TGIFTextExtension::StaticClass() {
  static const TGIFExtensionClass cls{"TGIFTextExtension", &Create<TGIFTextExtension>, &TGIFExtension::ResolveOwnClass};
  return cls;
}

TGIFTextExtension::TGIFTextExtension(TGIFSubImage* owner_frame) : TGIFExtension(owner_frame) {
  // The record is saved as it stands, so its size byte must be set before the first save.
  textRecord.SetBlockSize(12);
}

void TGIFTextExtension::SaveToStream(TStream& stream) {
  WriteIntroducer(stream);
  stream.WriteBuffer(textRecord.data(), TPlainTextRecord::kSize);
  WriteTextSubBlocks(stream, textLines);
}

// The fixed record goes straight into the member; the lines follow and replace those held before.
void TGIFTextExtension::LoadFromStream(TStream& stream) {
  ReadIntroducer(stream);
  GifReader(stream).ReadExact(textRecord.data(), TPlainTextRecord::kSize);
  ReadTextLines(stream, textLines);
}

// --- Comment Extension -------------------------------------------------------

const TGIFExtensionClass& TGIFCommentExtension::StaticClass() {
  static const TGIFExtensionClass cls{"TGIFCommentExtension", &Create<TGIFCommentExtension>,
                                      &TGIFExtension::ResolveOwnClass};
  return cls;
}

// A comment has no fixed record, so its text sub-blocks follow the label at once.
void TGIFCommentExtension::SaveToStream(TStream& stream) {
  WriteIntroducer(stream);
  WriteTextSubBlocks(stream, commentLines);
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) {
  ReadIntroducer(stream);
  ReadTextLines(stream, commentLines);
}

// --- Application Extension -------------------------------------------------

const TGIFExtensionClass& TGIFApplicationExtension::StaticClass() {
  // The generic class has no payload of its own and cannot read a block.
  static const TGIFExtensionClass cls{"TGIFApplicationExtension", nullptr,
                                      &TGIFApplicationExtension::ResolveApplicationClass};
  return cls;
}

void TGIFApplicationExtension::SaveToStream(TStream& stream) {
  // The size byte written is 11 whatever size was read, so a block loaded with a 10-byte identity
  // is saved in the full form.
  uint8_t head[3 + TApplicationIdentity::kSize] = {kIntroducer, kLabel, kIdentityBlockSize};
  std::memcpy(head + 3, appIdentity.data(), TApplicationIdentity::kSize);
  stream.WriteBuffer(head, sizeof head);
  WritePayload(stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
  ReadIntroducer(stream);
  StreamByteReader in = GifReader(stream);
  const uint8_t size = in.U8();
  if (size < 10) throw GIFException(gif_texts::kUnsupportedAppExtBlockSize);
  // A 10-byte identity block (written by some old encoders) takes the
  // following byte as its last identity byte and steps back onto it.
  in.ReadExact(appIdentity.data(), TApplicationIdentity::kSize);
  // Moves from the end of the identity to the end of the stated block: size 10 steps back 1, size
  // 11 stays put, and size 13 skips 2 bytes.
  in.SeekRelative(static_cast<int64_t>(size) - static_cast<int64_t>(TApplicationIdentity::kSize));
  // The derived class starts at the first sub-block's length byte.
  ReadPayload(stream);
}

// Built with an explicit length, so zero bytes are kept and the result has 11 characters even for
// a shorter identifier.
std::string TGIFApplicationExtension::Identity() const {
  return std::string(reinterpret_cast<const char*>(appIdentity.data()), TApplicationIdentity::kSize);
}

void TGIFApplicationExtension::SetIdentity(const std::string& identity) {
  // Zeroed first, so a shorter identity leaves no bytes of the previous one behind.
  appIdentity = TApplicationIdentity{};
  std::memcpy(appIdentity.data(), identity.data(), std::min(identity.size(), TApplicationIdentity::kSize));
}

// --- raw data sub-blocks ---------------------------------------------------------

TGIFBlock::TGIFBlock(uint8_t length) : blockLength(length), blockBytes(std::make_unique<uint8_t[]>(length)) {}

void TGIFBlock::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(&blockLength, 1);
  stream.WriteBuffer(blockBytes.get(), blockLength);
}

// The length byte is not read here: the caller has already taken it to construct the block.
void TGIFBlock::LoadFromStream(TStream& stream) { GifReader(stream).ReadExact(blockBytes.get(), blockLength); }

const TGIFExtensionClass& TGIFUnknownAppExtension::StaticClass() {
  static const TGIFExtensionClass cls{"TGIFUnknownAppExtension", &Create<TGIFUnknownAppExtension>,
                                      &TGIFApplicationExtension::ResolveApplicationClass};
  return cls;
}

void TGIFUnknownAppExtension::WritePayload(TStream& stream) {
  // A block of length 0 must not be in the list, since its size byte would read back as the
  // terminator.
  for (const auto& block : dataBlocks) block->SaveToStream(stream);
  const uint8_t terminator = 0;
  stream.WriteBuffer(&terminator, 1);
}

void TGIFUnknownAppExtension::ReadPayload(TStream& stream) {
  dataBlocks.clear();
  StreamByteReader in = GifReader(stream);
  for (std::optional<uint8_t> size = in.NextByte(); size && *size != 0; size = in.NextByte()) {
    auto block = std::make_unique<TGIFBlock>(*size);
    // The block reads from the same stream as the loop's reader, so the loop depends on neither of
    // them taking bytes ahead.
    block->LoadFromStream(stream);
    dataBlocks.push_back(std::move(block));
  }
}

// --- looping extension -----------------------------------------------------

const TGIFExtensionClass& TGIFAppExtNSLoop::StaticClass() {
  static const TGIFExtensionClass cls{"TGIFAppExtNSLoop", &Create<TGIFAppExtNSLoop>,
                                      &TGIFApplicationExtension::ResolveApplicationClass};
  return cls;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* owner_frame) : TGIFApplicationExtension(owner_frame) {
  // Gives a newly made extension its identity; loading overwrites it with the one in the stream.
  SetIdentity("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::WritePayload(TStream& stream) {
  std::vector<uint8_t> out;
  ByteWriter writer(out);
  // 3 counts the id byte and the 16-bit loop count. A count of 10 without a buffer hint is written
  // as 3, 1, 10, 0, 0 and the closing 0.
  writer.U8(3);
  writer.U8(kLoopSubBlockId);
  writer.U16le(loopCount);
  if (bufferHint != 0) {
    // 5 counts the id byte and the 32-bit hint.
    writer.U8(5);
    writer.U8(kBufferSubBlockId);
    writer.U32le(bufferHint);
  }
  writer.U8(0);
  stream.WriteBuffer(out);
}

void TGIFAppExtNSLoop::ReadPayload(TStream& stream) {
  StreamByteReader in = GifReader(stream);
  for (std::optional<uint8_t> size = in.NextByte(); size && *size != 0; size = in.NextByte()) {
    const std::optional<uint8_t> id = in.NextByte();
    // A stream that ends right after a length byte stops the loop quietly and keeps the values
    // read so far.
    if (!id) return;
    int taken = 0;
    // Only the low three bits select the kind, so an id of 0x41 is read as a loop count.
    switch (*id & 7) {
      case kLoopSubBlockId:
        // The size must cover the id and the value; otherwise the value would be taken from the
        // next sub-block.
        if (*size < 3) throw GIFException(gif_texts::kInvalidData);
        loopCount = in.U16le();
        taken = 2;
        break;
      case kBufferSubBlockId:
        if (*size < 5) throw GIFException(gif_texts::kInvalidData);
        bufferHint = in.U32le();
        taken = 4;
        break;
      default: break;
    }
    // Skips what is left so the next read meets a length byte: an unknown block of size 5 skips 4
    // bytes, a loop block of size 3 skips none.
    in.SeekRelative(*size - 1 - taken);
  }
}

}  // namespace mirelo
