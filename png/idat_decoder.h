// Reading the image data: the zlib stream spread over a run of IDAT chunks,
// inflated a row at a time, unfiltered and converted into the picture
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "png/chunk.h"

namespace mirelo {

class TPNGObject;
class TStream;

// The inflated bytes of a run of IDAT chunks, pulled as they are needed.
// Compressed data is read in pieces of at most 65535 bytes, and each chunk's
// CRC is computed over the same pieces.
class TIdatStreamReader {
 public:
  // `stream` stands at the first data byte of an IDAT chunk of `length`
  // bytes, whose type has been read.
  TIdatStreamReader(TStream& stream, const TChunkType& type, uint32_t length);
  ~TIdatStreamReader();
  TIdatStreamReader(const TIdatStreamReader&) = delete;
  TIdatStreamReader& operator=(const TIdatStreamReader&) = delete;

  // Inflates up to `n` bytes into `out` and returns how many came: fewer
  // only once the zlib stream has ended or the data has run out, and 0 on
  // every pull after that. Moves on to the next chunk when one is used up:
  // EPngInvalidCRC when the finished chunk's CRC does not match,
  // EPngUnexpectedEnd when the next chunk is cut off, and
  // EPNGMissingMultipleIDAT when it is not IDAT. Inflate errors raise
  // EPNGZLIBError.
  size_t Pull(uint8_t* out, size_t n);

  // Reads the rest of the current chunk's data and its CRC (EPngInvalidCRC
  // when it does not match); the stream then stands after the chunk.
  void FinishChunk();

 private:
  struct State;
  void NextChunk();
  bool Refill();

  std::unique_ptr<State> state_;
};

// Decodes the image data that starts in the IDAT chunk at the stream's
// position into the owner's picture buffer (non-interlaced or Adam7, by the
// owner's InterlaceKind), first installing the grey palette of a grey
// picture. Rows for which the zlib stream has no data stay as they were.
bool ReadImageData(TPNGObject& owner, TStream& stream, const TChunkType& type, uint32_t length);

}  // namespace mirelo
