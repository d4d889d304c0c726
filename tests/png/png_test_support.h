// Helpers of the PNG tests: saving to bytes, splitting a file into its
// chunks, inflating image data, assembling files; the libpng readers they
// are checked against come from tests/support/reference_png.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "tests/support/reference_png.h"

namespace mirelo {
class TChunkIHDR;
class TPNGObject;
}  // namespace mirelo

namespace mirelo::testing {

std::vector<uint8_t> SaveToBytes(TPNGObject& png);

struct FileChunk {
  std::string type;
  std::vector<uint8_t> data;
  bool crc_ok = false;
};
// The chunks of a PNG file in order; fails the test when the signature or the
// framing is broken.
std::vector<FileChunk> SplitChunks(std::span<const uint8_t> file);
std::vector<std::string> ChunkTypes(const std::vector<FileChunk>& chunks);
// The data of all IDAT chunks, joined.
std::vector<uint8_t> JoinedImageData(const std::vector<FileChunk>& chunks);
// Inflates one complete zlib stream.
std::vector<uint8_t> Inflate(std::span<const uint8_t> compressed);

// Deflates bytes into one complete zlib stream.
std::vector<uint8_t> Deflate(std::span<const uint8_t> raw, int level = 9);

// A PNG file put together chunk by chunk, each framed with its CRC unless
// told otherwise.
class PngFile {
 public:
  PngFile();
  PngFile& Chunk(const std::string& type, std::span<const uint8_t> data);
  PngFile& Chunk(const std::string& type, std::initializer_list<uint8_t> data) {
    return Chunk(type, std::vector<uint8_t>(data));
  }
  PngFile& ChunkWithCrc(const std::string& type, std::span<const uint8_t> data, uint32_t crc);
  PngFile& Header(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type, uint8_t interlace = 0);
  // The compressed data cut into IDAT chunks of `piece` bytes (one chunk
  // when 0).
  PngFile& ImageData(std::span<const uint8_t> compressed, size_t piece = 0);
  // Filtered rows (each with its filter byte), deflated, as IDAT chunks.
  PngFile& Rows(std::span<const uint8_t> rows, size_t piece = 0) { return ImageData(Deflate(rows), piece); }
  PngFile& End() { return Chunk("IEND", {}); }

  std::vector<uint8_t> bytes;
};

// Loads the file into the image and returns the class name of the error
// raised ("EPngInvalidCRC"), or "" when the load succeeded.
std::string LoadError(TPNGObject& png, std::span<const uint8_t> file);

// A bitmap of the format filled with reproducible random pixels and, for
// paletted formats, a random colour table of `colors` entries (all the
// format holds when 0).
std::unique_ptr<TBitmap> RandomBitmap(int width, int height, TPixelFormat format, uint32_t seed, size_t colors = 0);

// Stores the bitmap's rows top-down in memory, keeping its pixels.
void MakeTopDown(TBitmap& bitmap);

// Fills an empty image with a header of the given layout (its picture
// built, all zero), an IDAT and an IEND chunk; returns the header.
TChunkIHDR& AddImageChunks(TPNGObject& png, uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type);

}  // namespace mirelo::testing
