// Reading the chunks besides the header and the image data: palette,
// transparency, gamma, physical pixel size, time and text. Every one starts
// with the base class's read, which checks the CRC.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "png/chunk_ihdr.h"
#include "png/chunks.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

// Position of the zero byte that ends the keyword of a text chunk (PNG,
// tEXt); the data size when there is none.
size_t KeywordEnd(std::span<const uint8_t> data) {
  return static_cast<size_t>(std::find(data.begin(), data.end(), uint8_t{0}) - data.begin());
}

// Inflates one complete zlib stream into `text`. False when the data is not
// such a stream or its output would pass `limit` bytes.
bool InflateText(std::span<const uint8_t> packed, size_t limit, std::string& text) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(packed.data());  // zlib does not write through it
  z.avail_in = static_cast<uInt>(packed.size());
  uint8_t buffer[16384];
  bool complete = false;
  for (;;) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    const int result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof buffer - z.avail_out;
    if (text.size() + produced > limit) break;
    text.append(reinterpret_cast<const char*>(buffer), produced);
    if (result == Z_STREAM_END) {
      complete = true;
      break;
    }
    // Errors, a preset dictionary, and input that ends before the stream
    // does (no progress possible) all end here.
    if (result != Z_OK) break;
  }
  inflateEnd(&z);
  if (!complete) text.clear();
  return complete;
}

}  // namespace

// ---- PLTE ----

bool TChunkPLTE::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunk::ReadChunkData(stream, type, size);
  if (size % 3 != 0 || size / 3 > 256) throw EPNGInvalidPalette();
  EntryCount = static_cast<int32_t>(size / 3);
  const auto& levels = OwnerImage().DecodeLevels;
  const uint8_t* rgb = ChunkData();
  TColorTable colors(static_cast<size_t>(EntryCount));
  for (size_t i = 0; i < colors.size(); ++i)
    colors[i] = TRGBQuad::FromRGB(levels[rgb[3 * i]], levels[rgb[3 * i + 1]], levels[rgb[3 * i + 2]]);
  OwnerImage().SetPalette(CreatePalette(std::move(colors)));
  return true;
}

TColor TChunkPLTE::EntryColour(int index) const {
  if (index < 0 || index >= EntryCount || static_cast<size_t>(index) >= kMaxColorTableEntries)
    throw EPngError(png_texts::kNoSuchPaletteEntry);
  return ColorEntry(HeaderChunk().PictureColors(), static_cast<size_t>(index)).ToColor();
}

// ---- tRNS ----

bool TChunktRNS::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunk::ReadChunkData(stream, type, size);
  if (size > AlphaValues.size()) throw EPNGInvalidPalette();
  AlphaValues.fill(255);
  std::copy_n(ChunkData(), size, AlphaValues.begin());
  SingleColour = false;
  switch (HeaderChunk().ColorType) {
    case 0:
    case 2: SingleColour = true; break;
    case 3: {
      // One entry that vanishes completely is a colour key; any partial
      // alpha, or several transparent entries, needs blending to show right.
      const std::span<const uint8_t> alpha = ChunkBytes();
      const auto translucent = std::count_if(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 255; });
      const bool invisible = std::find(alpha.begin(), alpha.end(), uint8_t{0}) != alpha.end();
      SingleColour = translucent == 1 && invisible;
      break;
    }
    default: break;
  }
  return true;
}

// ---- gAMA ----

void FillGammaTables(uint32_t gamma, std::array<uint8_t, 256>& decode_levels, std::array<uint8_t, 256>& encode_levels) {
  // The file's gamma (× 100000) against a display gamma of 2.2.
  const double exponent = 1.0 / (gamma / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0;
    const double power = x == 0 ? 0.0 : std::exp(exponent * std::log(x));
    // Rounded to nearest, halves to even (the default rounding mode).
    const auto level = static_cast<uint8_t>(std::nearbyint(power * 255.0));
    decode_levels[static_cast<size_t>(i)] = level;
    encode_levels[level] = static_cast<uint8_t>(i);
  }
}

bool TChunkgAMA::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunk::ReadChunkData(stream, type, size);
  const uint32_t gamma = GammaValue();
  if (gamma != 0) FillGammaTables(gamma, OwnerImage().DecodeLevels, OwnerImage().EncodeLevels);
  return true;
}

// ---- pHYs, tIME ----

bool TChunkpHYs::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunk::ReadChunkData(stream, type, size);
  PixelsPerUnitX = PixelsPerUnitY = 0;
  UnitSpecifier = 0;
  if (size != 9) return true;
  const uint8_t* d = ChunkData();
  PixelsPerUnitX = LoadU32be(d);
  PixelsPerUnitY = LoadU32be(d + 4);
  UnitSpecifier = d[8];
  return true;
}

bool TChunktIME::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunk::ReadChunkData(stream, type, size);
  Year = 0;
  Month = Day = Hour = Minute = Second = 0;
  if (size != 7) return true;
  const uint8_t* d = ChunkData();
  Year = static_cast<uint16_t>((d[0] << 8) | d[1]);
  Month = d[2];
  Day = d[3];
  Hour = d[4];
  Minute = d[5];
  Second = d[6];
  return true;
}

// ---- tEXt, zTXt ----

bool TChunktEXt::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunk::ReadChunkData(stream, type, size);
  Keyword.clear();
  Text.clear();
  if (size < 3) return true;
  const std::span<const uint8_t> data = ChunkBytes();
  const size_t end = KeywordEnd(data);
  Keyword.assign(data.begin(), data.begin() + static_cast<ptrdiff_t>(end));
  if (end < data.size()) Text.assign(data.begin() + static_cast<ptrdiff_t>(end) + 1, data.end());
  return true;
}

bool TChunkzTXt::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunktEXt::ReadChunkData(stream, type, size);
  // The text is what the data inflates to, never the compressed bytes.
  Text.clear();
  if (size < 4) return true;
  const std::span<const uint8_t> data = ChunkBytes();
  const size_t end = KeywordEnd(data);
  // PNG, zTXt: keyword, zero byte, compression method, compressed text.
  if (end + 1 >= data.size() || data[end + 1] != 0) return true;
  InflateText(data.subspan(end + 2), kMaxInflatedText, Text);
  return true;
}

}  // namespace mirelo
