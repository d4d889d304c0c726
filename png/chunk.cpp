#include "png/chunk.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_io.h"
#include "platform/stream.h"
#include "png/chunk_ihdr.h"
#include "png/crc.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

bool TChunkClass::InheritsFrom(const TChunkClass& other) const {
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
  if (type.size() == 4) TypeName = ChunkType(type);
}

TChunk::~TChunk() = default;

void TChunk::CopyContent(const TChunk& source) {
  TypeName = source.TypeName;
  SetChunkData(source.ChunkBytes());
}

void TChunk::ResizeChunkData(uint32_t size) {
  data_.resize(static_cast<size_t>(size) + 1);
  data_[size] = 0;
  size_ = size;
}

void TChunk::SetChunkData(std::span<const uint8_t> bytes) {
  ResizeChunkData(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(data_.data(), bytes.data(), bytes.size());
}

bool TChunk::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  // A length the stream cannot back is refused before anything is allocated
  // for it (a damaged length would otherwise ask for up to 4 GB).
  const int64_t remaining = stream.Remaining();
  if (remaining < 0 || static_cast<uint64_t>(size) > static_cast<uint64_t>(remaining)) throw EPngUnexpectedEnd();
  ResizeChunkData(size);
  if (size > 0) stream.ReadBuffer(data_.data(), size);
  // A CRC cut short by the end of the stream shows as a mismatch.
  std::array<uint8_t, 4> stored{};
  stream.Read(stored.data(), stored.size());
  if (LoadU32be(stored.data()) != ChunkCrc(type, ChunkBytes())) throw EPngInvalidCRC();
  return true;
}

bool TChunk::WriteTo(TStream& stream) {
  WriteFramed(stream);
  return true;
}

void TChunk::WriteFramed(TStream& stream) const { WriteChunkFrame(stream, TypeName, ChunkBytes()); }

TChunkIHDR& TChunk::HeaderChunk() const { return owner_->HeaderChunk(); }

size_t ReadAvailable(TStream& stream, void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const size_t got = stream.Read(out + done, count - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool ChunkFits(TStream& stream, uint32_t length) {
  const int64_t remaining = stream.Remaining();
  return remaining >= 0 && static_cast<uint64_t>(length) + 4 <= static_cast<uint64_t>(remaining);
}

void WriteChunkFrame(TStream& stream, const TChunkType& type, std::span<const uint8_t> data) {
  // One write per chunk: file streams pass every write to the system.
  std::vector<uint8_t> frame(data.size() + 12);
  StoreU32be(frame.data(), static_cast<uint32_t>(data.size()));
  std::copy(type.begin(), type.end(), frame.begin() + 4);
  if (!data.empty()) std::memcpy(frame.data() + 8, data.data(), data.size());
  StoreU32be(frame.data() + 8 + data.size(), ChunkCrc(type, data));
  stream.WriteBuffer(frame.data(), frame.size());
}

}  // namespace mirelo
