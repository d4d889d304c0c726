/*
 * Holds a chunk's type and data and converts them to and from the framed form in the file. Reading
 * expects the caller to have taken the length and type with ReadChunkHead; the data and CRC follow
 * from the same stream position. Writing assembles the frame in memory first, and both directions
 * compute the CRC over type and data.
 */
#include "png/chunk.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/stream.h"
#include "png/chunk_ihdr.h"
#include "png/crc.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

bool TChunkClass::InheritsFrom(const TChunkClass& other) const {
  // Descriptors are compared by address, so each class must hand out one single descriptor object.
  for (const TChunkClass* c = this; c != nullptr; c = c->parent)
    if (c == &other) return true;
  return false;
}

const TChunkClass& TChunk::Class() {
  static const TChunkClass info{"TChunk", nullptr, &MakeChunk<TChunk>};
  return info;
}

TChunk::TChunk(TPNGObject& owner, const TChunkClass& chunk_class) : data_(1, 0), owner_(&owner) {
  const std::string_view type = chunk_class.ChunkTypeName();
  // "TChunkIHDR" yields "IHDR"; plain "TChunk" yields an empty name, and TypeName stays zero until
  // it is set from outside.
  if (type.size() == 4) TypeName = ChunkType(type);
}

TChunk::~TChunk() = default;

void TChunk::CopyContent(const TChunk& source) {
  TypeName = source.TypeName;
  SetChunkData(source.ChunkBytes());
}

void TChunk::ResizeChunkData(uint32_t size) {
  // Widened before adding 1, since 0xFFFFFFFF + 1 would wrap to 0 in 32 bits. The spare byte is
  // zeroed again because shrinking leaves old data there.
  data_.resize(static_cast<size_t>(size) + 1);
  data_[size] = 0;
  size_ = size;
}

void TChunk::SetChunkData(std::span<const uint8_t> bytes) {
  ResizeChunkData(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(data_.data(), bytes.data(), bytes.size());
}

bool TChunk::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  StreamByteReader in = PngReader(stream);
  // A length the stream cannot back is refused before anything is allocated
  // for it (a damaged length would otherwise ask for up to 4 GB).
  if (static_cast<uint64_t>(size) > static_cast<uint64_t>(in.Remaining())) throw EPngUnexpectedEnd();
  ResizeChunkData(size);
  in.ReadExact(data_.data(), size);
  // The CRC also covers the type, which comes from the argument; TypeName is not set here.
  CheckChunkCrc(in, ChunkCrc(type, ChunkBytes()));
  return true;
}

bool TChunk::WriteTo(TStream& stream) {
  WriteFramed(stream);
  return true;
}

void TChunk::WriteFramed(TStream& stream) const { WriteChunkFrame(stream, TypeName, ChunkBytes()); }

TChunkIHDR& TChunk::HeaderChunk() const { return owner_->HeaderChunk(); }

namespace {
[[noreturn]] void RaiseUnexpectedEnd() { throw EPngUnexpectedEnd(); }
}  // namespace

StreamByteReader PngReader(TStream& stream) { return StreamByteReader(stream, &RaiseUnexpectedEnd); }

TChunkHead ReadChunkHead(StreamByteReader& in) {
  TChunkHead head;
  head.length = in.U32be();
  in.ReadExact(head.type.data(), head.type.size());
  return head;
}

void CheckChunkFits(StreamByteReader& in, uint32_t length) {
  // The sum is made in 64 bits: a length of 0xFFFFFFFE plus 4 would wrap to 2 and pass.
  if (static_cast<uint64_t>(length) + 4 > static_cast<uint64_t>(in.Remaining())) throw EPngUnexpectedEnd();
}

void CheckChunkCrc(StreamByteReader& in, uint32_t crc) {
  std::array<uint8_t, 4> stored{};
  in.ReadUpTo(stored.data(), stored.size());
  if (LoadU32be(stored.data()) != crc) throw EPngInvalidCRC();
}

void WriteChunkFrame(TStream& stream, const TChunkType& type, std::span<const uint8_t> data) {
  // One write per chunk: file streams pass every write to the system.
  std::vector<uint8_t> frame(data.size() + 12);
  // The 12 extra bytes are length, type and CRC, 4 each: 13 data bytes make a 25-byte frame with
  // its CRC at offset 21.
  StoreU32be(frame.data(), static_cast<uint32_t>(data.size()));
  std::copy(type.begin(), type.end(), frame.begin() + 4);
  if (!data.empty()) std::memcpy(frame.data() + 8, data.data(), data.size());
  StoreU32be(frame.data() + 8 + data.size(), ChunkCrc(type, data));
  stream.WriteBuffer(frame.data(), frame.size());
}

}  // namespace mirelo
