/*
 * Helpers for PNG tests that work on raw bytes, independent of the library's own chunk parsing.
 * One group takes a saved file apart: the signature is checked, the chunks are split with their
 * CRCs recomputed, and the IDAT data is joined and inflated. The other builds input: PngFile
 * appends framed chunks to one byte vector, while further helpers fill bitmaps or add chunks to an
 * image object directly. Malformed framing is reported as a test failure, and zlib errors are
 * thrown.
 */
#include "tests/png/png_test_support.h"

#include <cxxabi.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <typeinfo>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/stream.h"
#include "png/pngimage.h"

namespace mirelo::testing {

std::vector<uint8_t> SaveToBytes(TPNGObject& png) {
  TMemoryStream stream;
  png.SaveToStream(stream);
  return stream.Data();
}

std::vector<FileChunk> SplitChunks(std::span<const uint8_t> file) {
  std::vector<FileChunk> chunks;
  if (file.size() < 8 || !std::equal(kPngSignature.begin(), kPngSignature.end(), file.begin())) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  // Thrown by the reader's callback when bytes run out. Being local, it cannot be confused with
  // another exception, and the chunks completed before it are still returned.
  struct Truncated {};
  ByteReader in(file.subspan(8), [] { throw Truncated{}; });
  try {
    while (!in.AtEnd()) {
      const uint32_t length = in.U32be();
      const auto type = in.Take(4);
      const auto data = in.Take(length);
      const uint32_t crc = in.U32be();
      FileChunk chunk;
      chunk.type.assign(type.begin(), type.end());
      chunk.data.assign(data.begin(), data.end());
      // The CRC covers the type and the data but not the length field.
      uLong expected = crc32(0, type.data(), 4);
      expected = crc32(expected, data.data(), static_cast<uInt>(data.size()));
      chunk.crc_ok = expected == crc;
      chunks.push_back(std::move(chunk));
    }
  } catch (const Truncated&) {
    ADD_FAILURE() << "truncated chunk after " << chunks.size() << " chunks";
  }
  return chunks;
}

std::vector<std::string> ChunkTypes(const std::vector<FileChunk>& chunks) {
  std::vector<std::string> types;
  for (const FileChunk& c : chunks) types.push_back(c.type);
  return types;
}

std::vector<uint8_t> JoinedImageData(const std::vector<FileChunk>& chunks) {
  std::vector<uint8_t> data;
  for (const FileChunk& c : chunks)
    if (c.type == "IDAT") data.insert(data.end(), c.data.begin(), c.data.end());
  return data;
}

std::vector<uint8_t> Inflate(std::span<const uint8_t> compressed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit");
  // zlib declares next_in without const by default, but inflate does not write to its input.
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  std::vector<uint8_t> out;
  uint8_t buffer[65536];
  int result = Z_OK;
  // A stream cut short ends in Z_BUF_ERROR once no progress is possible, which also leaves the
  // loop; only Z_STREAM_END counts as success below.
  while (result == Z_OK) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  // Released before the result is checked, so the throw does not leak zlib's state.
  inflateEnd(&z);
  if (result != Z_STREAM_END) throw std::runtime_error("incomplete zlib stream");
  return out;
}

std::vector<uint8_t> Deflate(std::span<const uint8_t> raw, int level) {
  // compress2 takes the capacity in `size` and replaces it with the length written, hence the
  // resize afterwards.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
    throw std::runtime_error("compress2");
  out.resize(size);
  return out;
}

PngFile::PngFile() : bytes(kPngSignature.begin(), kPngSignature.end()) {}

// The CRC is written as given, so a test can frame a chunk with a wrong one.
PngFile& PngFile::ChunkWithCrc(const std::string& type, std::span<const uint8_t> data, uint32_t crc) {
  ByteWriter out(bytes);
  out.U32be(static_cast<uint32_t>(data.size()));
  out.Text(type);
  out.Bytes(data);
  out.U32be(crc);
  return *this;
}

PngFile& PngFile::Chunk(const std::string& type, std::span<const uint8_t> data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  // (zlib takes a null buffer as a request for the initial value)
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  return ChunkWithCrc(type, data, static_cast<uint32_t>(crc));
}

PngFile& PngFile::Header(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type, uint8_t interlace) {
  std::vector<uint8_t> data;
  ByteWriter out(data);
  out.U32be(width);
  out.U32be(height);
  for (uint8_t v : {bit_depth, color_type, uint8_t{0}, uint8_t{0}, interlace}) out.U8(v);
  return Chunk("IHDR", data);
}

PngFile& PngFile::ImageData(std::span<const uint8_t> compressed, size_t piece) {
  // With a piece of 4, ten bytes become chunks of 4, 4 and 2. Empty data still gives one empty
  // chunk here, but none in the loop below.
  if (piece == 0) return Chunk("IDAT", compressed);
  for (size_t at = 0; at < compressed.size(); at += piece)
    Chunk("IDAT", compressed.subspan(at, std::min(piece, compressed.size() - at)));
  return *this;
}

std::string LoadError(TPNGObject& png, std::span<const uint8_t> file) {
  TSpanStream stream(file);
  try {
    png.LoadFromStream(stream);
  } catch (const Exception& e) {
    int status = 0;
    // The demangled name is allocated with malloc, so it is released with free, which also accepts
    // the null of a failed call.
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string text = status == 0 ? name : typeid(e).name();
    std::free(name);
    const std::string prefix = "mirelo::";
    // "mirelo::EPngInvalidCRC" becomes "EPngInvalidCRC".
    return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
  }
  return "";
}

std::unique_ptr<TBitmap> RandomBitmap(int width, int height, TPixelFormat format, uint32_t seed, size_t colors) {
  std::mt19937 random(seed);
  auto result = std::make_unique<TBitmap>(width, height, format);
  TBitmap& bitmap = *result;
  if (IsPaletted(format)) {
    const size_t capacity = size_t{1} << BitsPerPixel(format);
    std::vector<TRGBQuad> table(colors == 0 ? capacity : colors);
    for (TRGBQuad& q : table)
      q = TRGBQuad{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), 0};
    bitmap.SetColorTable(table);
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    // The whole stride is filled, padding included. Indices are not limited to the colour table,
    // so a short table can be exceeded.
    for (size_t i = 0; i < bitmap.RowStride(); ++i) row[i] = static_cast<uint8_t>(random());
  }
  return result;
}

void MakeTopDown(TBitmap& bitmap) {
  auto image = bitmap.Image().Clone();
  // The copy's flag changes before the rows are copied, so that Row addresses the new layout on
  // one side and the old one on the other.
  image->bottom_up = false;
  for (int y = 0; y < image->height; ++y) std::memcpy(image->Row(y), bitmap.Image().Row(y), image->stride);
  bitmap.SetImage(std::move(image));
}

TChunkIHDR& AddImageChunks(TPNGObject& png, uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type) {
  auto header = std::make_unique<TChunkIHDR>(png);
  header->Width = width;
  header->Height = height;
  header->BitDepth = bit_depth;
  header->ColorType = color_type;
  header->BuildPicture();
  // Taken before the move empties `header`; the object itself stays in place, owned by the chunk
  // list.
  TChunkIHDR& result = *header;
  png.ChunkSequence().Add(std::move(header));
  png.ChunkSequence().Add(std::make_unique<TChunkIDAT>(png));
  png.ChunkSequence().Add(std::make_unique<TChunkIEND>(png));
  return result;
}

}  // namespace mirelo::testing
