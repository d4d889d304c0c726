// The chunk base class: one chunk of a PNG file as it is framed on disk
// (length, type, data, CRC-32), and the class descriptors through which the
// reader creates chunk objects by type.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/stream_reader.h"

namespace mirelo {

class TChunk;
class TChunkIHDR;
class TPNGObject;

// The four type bytes of a chunk, byte for byte as in the file.
using TChunkType = std::array<uint8_t, 4>;

// "IHDR" → the type bytes; the text must hold exactly four characters.
constexpr TChunkType ChunkType(std::string_view text) {
  return TChunkType{static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1]), static_cast<uint8_t>(text[2]),
                    static_cast<uint8_t>(text[3])};
}

// The image data chunk, which the reader, the decoder and the encoder all name.
inline constexpr TChunkType kIDAT = ChunkType("IDAT");

// What the program knows of a chunk class: its name (from which the chunk
// type it stands for is derived), its base class, and how to make one.
struct TChunkClass {
  const char* class_name;     // "TChunkIHDR"
  const TChunkClass* parent;  // null for TChunk itself
  std::unique_ptr<TChunk> (*create)(TPNGObject& owner);

  // The class name without its leading "TChunk": "IHDR" for TChunkIHDR,
  // empty for TChunk.
  std::string_view ChunkTypeName() const { return std::string_view(class_name).substr(6); }
  // True for this class and every class derived from it.
  bool InheritsFrom(const TChunkClass& other) const;
};

template <class T>
std::unique_ptr<TChunk> MakeChunk(TPNGObject& owner) {
  return std::make_unique<T>(owner);
}

class TChunk {
 public:
  static const TChunkClass& Class();
  // A chunk of no registered type; its data is kept and written back as read.
  explicit TChunk(TPNGObject& owner) : TChunk(owner, Class()) {}
  virtual ~TChunk();
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  virtual const TChunkClass& ChunkClass() const { return Class(); }
  std::string_view ChunkTypeName() const { return ChunkClass().ChunkTypeName(); }

  // Copies the content of a chunk of the same class (used when one image is
  // copied into another).
  virtual void CopyContent(const TChunk& source);
  // Reads the data and the CRC of a chunk whose length and type the caller
  // has read; raises EPngInvalidCRC when the CRC does not match, and
  // EPngUnexpectedEnd when the stream cannot hold the data the length
  // announces. Classes that parse their data override it.
  virtual bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size);
  // Writes the chunk framed; classes with fields rebuild the data first.
  virtual bool WriteTo(TStream& stream);

  // Sets the data size; contents are kept up to the smaller size.
  void ResizeChunkData(uint32_t size);
  // Writes length, type, data and CRC in one piece.
  void WriteFramed(TStream& stream) const;
  // The owner's header chunk (EPNGHeaderNotPresent when it has none).
  TChunkIHDR& HeaderChunk() const;

  uint8_t* ChunkData() { return data_.data(); }
  const uint8_t* ChunkData() const { return data_.data(); }
  std::span<const uint8_t> ChunkBytes() const { return {data_.data(), size_}; }
  uint32_t ChunkDataSize() const { return size_; }
  TPNGObject& OwnerImage() const { return *owner_; }

  // The type as stored in the file; for a registered class its own type.
  TChunkType TypeName{};

 protected:
  TChunk(TPNGObject& owner, const TChunkClass& chunk_class);
  // Replaces the data by `bytes`.
  void SetChunkData(std::span<const uint8_t> bytes);

 private:
  // Always one byte longer than size_, so that even empty data has storage.
  std::vector<uint8_t> data_;
  uint32_t size_ = 0;
  TPNGObject* owner_;  // not owned
};

// The reader PNG data is read through: data that end too soon raise
// EPngUnexpectedEnd.
StreamByteReader PngReader(TStream& stream);

// The length and type that open every chunk (PNG, Chunk layout).
struct TChunkHead {
  uint32_t length = 0;
  TChunkType type{};
};
// Reads a chunk's length and type (EPngUnexpectedEnd when they are cut off).
TChunkHead ReadChunkHead(StreamByteReader& in);
// Raises EPngUnexpectedEnd unless `length` data bytes and the CRC after them
// fit in what is left of the stream: a damaged length is refused before
// anything is allocated or read for it.
void CheckChunkFits(StreamByteReader& in, uint32_t length);
// Reads the CRC that closes a chunk and compares it with `crc`
// (EPngInvalidCRC); a CRC cut short by the end of the stream shows as a
// mismatch.
void CheckChunkCrc(StreamByteReader& in, uint32_t crc);

// Writes one chunk frame: length (big-endian), type, data, CRC-32 over type
// and data.
void WriteChunkFrame(TStream& stream, const TChunkType& type, std::span<const uint8_t> data);

}  // namespace mirelo
