// The chunk classes besides the header: end marker, palette, transparency,
// gamma, physical pixel size, time, text, and the image data.
//
// Each class writes its own data; reading beyond the base class's framing
// and CRC check is added by overriding ReadChunkData.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/color.h"
#include "png/chunk.h"

namespace mirelo {

// PNG, IEND: empty; marks the end of the file.
class TChunkIEND : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunkIEND(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }
};

// PNG, PLTE: the palette of the picture, written from the picture's palette.
class TChunkPLTE : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunkPLTE(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
  // Takes 3 bytes per entry, each through the owner's DecodeLevels, and
  // installs them as the picture's palette (a picture that is not paletted
  // keeps none). Raises EPNGInvalidPalette for a length that is not a
  // multiple of 3 or holds more than 256 entries.
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  // EntryCount entries (the number of the picture's colours when 0) as red,
  // green, blue, each through the owner's EncodeLevels; entries beyond the
  // picture's colours are black. A picture that is not paletted (a suggested
  // palette of an RGB image) writes the entries as they were read.
  bool WriteTo(TStream& stream) override;

  // Colour `index` of the picture (after DecodeLevels; black beyond what the
  // picture's pixels can index); EPngError "There is no such palette entry."
  // at or beyond EntryCount.
  TColor EntryColour(int index) const;

  int32_t EntryCount = 0;
};

// PNG, tRNS: the alpha of each palette entry, or the one transparent colour
// of a grey or RGB image (its 16-bit samples, big-endian, in AlphaValues).
class TChunktRNS : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunktRNS(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
  // The data over AlphaValues, whose other entries become 255 (opaque).
  // SingleColour is set for a grey or RGB key, and for a palette in which
  // exactly one entry is fully transparent and all others opaque. Raises
  // EPNGInvalidPalette above 256 bytes.
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  // Writes the first ChunkDataSize bytes of AlphaValues.
  bool WriteTo(TStream& stream) override;

  // Makes `color` (an RGB value) the transparent colour of an image with the
  // header's colour type: a grey or RGB key, or alpha 0 for the first palette
  // entry of that colour (all earlier entries opaque). Returns false, leaving
  // the chunk unusable, when a palette holds no entry of that colour or the
  // colour type takes no single transparent colour.
  bool SetTransparentColor(const TChunkIHDR& header, TColor color);

  bool SingleColour = false;
  std::array<uint8_t, 256> AlphaValues{};
};

// PNG, gAMA: the image gamma × 100000, kept in the chunk data.
class TChunkgAMA : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunkgAMA(TPNGObject& owner);
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
  // Reads the value and fills the owner's DecodeLevels and EncodeLevels with
  // the gamma correction it asks for (nothing changes for a value of 0).
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;

  // The stored value; data of another size than 4 bytes reads as 1 (and is
  // resized to 4 bytes).
  uint32_t GammaValue();
  void SetGammaValue(uint32_t value);
};

// The level tables of an image gamma of `gamma` / 100000 on a display of
// gamma 2.2 (PNG, gAMA): decode_levels[i] = 255 × (i / 255)^(1 / (gamma /
// 100000 × 2.2)), rounded to nearest with halves to even, and
// encode_levels[that level] = i (the highest i of a level wins; levels no
// entry reaches keep their value).
void FillGammaTables(uint32_t gamma, std::array<uint8_t, 256>& decode_levels, std::array<uint8_t, 256>& encode_levels);

// PNG, pHYs: pixels per unit in both directions and the unit.
class TChunkpHYs : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunkpHYs(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
  // Takes the fields from exactly 9 bytes; other lengths leave them 0.
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  bool WriteTo(TStream& stream) override;

  uint32_t PixelsPerUnitX = 0;
  uint32_t PixelsPerUnitY = 0;
  uint8_t UnitSpecifier = 0;
};

// PNG, tIME: the time of the last modification.
class TChunktIME : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunktIME(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
  // Takes the fields from exactly 7 bytes; other lengths leave them 0.
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  bool WriteTo(TStream& stream) override;

  uint16_t Year = 0;
  uint8_t Month = 0;
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  uint8_t Second = 0;
};

// The most text one zTXt chunk may inflate to; no caption or comment comes
// near it, and a chunk beyond it is taken as damaged rather than allowed to
// fill the memory.
inline constexpr size_t kMaxInflatedText = size_t{8} << 20;

// PNG, tEXt: a keyword and its text (Latin-1 bytes as stored).
class TChunktEXt : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunktEXt(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
  // From 3 bytes on: the keyword up to the first zero byte, the text after
  // it. Data without a zero byte is all keyword.
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  // Keyword, a zero byte, the text.
  bool WriteTo(TStream& stream) override;

  std::string Keyword;
  std::string Text;

 protected:
  TChunktEXt(TPNGObject& owner, const TChunkClass& chunk_class) : TChunk(owner, chunk_class) {}
};

// PNG, zTXt: as tEXt, with the text compressed by zlib.
class TChunkzTXt : public TChunktEXt {
 public:
  static const TChunkClass& Class();
  explicit TChunkzTXt(TPNGObject& owner) : TChunktEXt(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  // The keyword as for tEXt; the text is what the data after the
  // compression method byte inflates to. The text stays empty when the
  // method is not 0, the data does not inflate, or it inflates to more than
  // kMaxInflatedText bytes.
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  // Keyword, a zero byte, compression method 0, the text (a single space
  // when empty) deflated at the owner's ZlibLevel. Writes nothing and
  // returns false when compression fails.
  bool WriteTo(TStream& stream) override;
};

// PNG, IDAT: the image data. The chunk holds no data of its own: writing
// encodes the picture buffer into as many IDAT chunks as the compressed data
// needs.
class TChunkIDAT : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunkIDAT(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  // Decodes the image data of this and the following IDAT chunks into the
  // picture buffer (see idat_decoder.h).
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  bool WriteTo(TStream& stream) override;
};

}  // namespace mirelo
