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
  // EntryCount entries (colours-used of the picture when 0) as red, green,
  // blue, each through the owner's EncodeLevels.
  bool WriteTo(TStream& stream) override;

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

  // The stored value; data of another size than 4 bytes reads as 1 (and is
  // resized to 4 bytes).
  uint32_t GammaValue();
  void SetGammaValue(uint32_t value);
};

// PNG, pHYs: pixels per unit in both directions and the unit.
class TChunkpHYs : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunkpHYs(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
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
  bool WriteTo(TStream& stream) override;

  uint16_t Year = 0;
  uint8_t Month = 0;
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  uint8_t Second = 0;
};

// PNG, tEXt: a keyword and its text (Latin-1 bytes as stored).
class TChunktEXt : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunktEXt(TPNGObject& owner) : TChunk(owner, Class()) {}
  const TChunkClass& ChunkClass() const override { return Class(); }

  void CopyContent(const TChunk& source) override;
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

  bool WriteTo(TStream& stream) override;
};

}  // namespace mirelo
