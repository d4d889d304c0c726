// Writing the image data: rows packed from the picture buffer, filtered,
// deflated through zlib, and cut into IDAT chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace mirelo {

class TPNGObject;
class TStream;

// A zlib stream written as IDAT chunks: every chunk but the last carries
// exactly `chunk_limit` bytes, however the data was fed. Raises EPngError
// when zlib refuses the level or the data.
class TIdatStreamWriter {
 public:
  TIdatStreamWriter(TStream& stream, int level, size_t chunk_limit);
  ~TIdatStreamWriter();
  TIdatStreamWriter(const TIdatStreamWriter&) = delete;
  TIdatStreamWriter& operator=(const TIdatStreamWriter&) = delete;

  void Feed(std::span<const uint8_t> data);
  // Ends the zlib stream and writes what is left as the last chunk.
  void Finish();

 private:
  struct State;
  void WriteChunk(size_t size);
  void Check(int result) const;

  std::unique_ptr<State> state_;
};

// Encodes the owner's picture buffer as IDAT chunks with the owner's
// settings (filters, zlib level, chunk limit, interlacing).
void WriteImageData(TPNGObject& owner, TStream& stream);

}  // namespace mirelo
