// TChunkIHDR: the image header (PNG, IHDR) and the picture buffer it owns.
//
// The picture buffer holds the pixels in the layout of a device-independent
// bitmap: rows bottom-up, each RowStride bytes long, 24-bit pixels as blue,
// green, red, packed pixels most significant bits first, a colour table of up
// to 2^bits entries for 1-, 4- and 8-bit pictures. The rows and the colour
// table live in a TBitmap of ours, so the image's canvas draws on them
// directly; that colour table is the picture's only palette (the palette
// handle is made from it on request). An optional alpha plane (grey or colour
// with alpha) and an optional plane of the low bytes of 16-bit samples sit
// beside it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/color.h"
#include "platform/palette.h"
#include "png/chunk.h"

namespace mirelo {

class TCanvas;

// The bitmap header of the picture: the fields of a 40-byte Windows bitmap
// information header that the picture uses. The colours used are the
// picture's colour table (PictureColors), not a number kept beside it.
struct TBitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows run bottom-up
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
};

struct TPictureInfo {
  TBitmapInfoHeader bmiHeader;
};

// The largest width and height the reader takes.
inline constexpr uint32_t kMaxPngSide = 65535;

// Bits per pixel of the picture for a colour type and bit depth: 24 for
// colour types 2 and 6, the bit depth (2 widened to 4, 16 narrowed to 8) for
// colour types 0, 3 and 4; 0 when the combination has no picture layout.
int PictureBitsFor(uint8_t color_type, uint8_t bit_depth);

// n grey levels from black to white, level i = levels[i × 255 / (n − 1)
// rounded to nearest]: the palette of a grey picture.
TColorTable GreyRamp(int n, const std::array<uint8_t, 256>& levels);

class TChunkIHDR : public TChunk {
 public:
  static const TChunkClass& Class();
  explicit TChunkIHDR(TPNGObject& owner);
  ~TChunkIHDR() override;
  const TChunkClass& ChunkClass() const override { return Class(); }

  // Copies the header fields and the whole picture buffer.
  void CopyContent(const TChunk& source) override;
  // Reads the 13 header bytes (PNG, IHDR), checks them and builds the
  // picture buffer. Raises EPngInvalidIHDR for fewer than 13 bytes, a zero
  // width or height, or a colour type and depth the standard does not allow;
  // EPNGSizeExceeds above 65535 pixels; EPNGUnknownCompression and
  // EPNGUnknownInterlace. The interlace method becomes the owner's
  // InterlaceKind, so that saving again keeps it.
  bool ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) override;
  // Writes the 13 header bytes; the interlace byte is the owner's
  // InterlaceKind. A bit depth of 2 becomes 4 first, because the picture
  // holds such images at 4 bits per pixel. Refuses (EPngError) an image
  // without pixels or with a layout the writer cannot pack, and
  // (EPNGUnknownInterlace) an InterlaceKind other than 0 or 1.
  bool WriteTo(TStream& stream) override;

  // (Re)creates the picture buffer from the header fields: zeroed pixels, a
  // grey ramp or the halftone palette for paletted pictures, zeroed planes.
  // Raises EPngInvalidIHDR for a colour type and depth without a layout and
  // EPNGOutMemory, leaving no picture, when the memory cannot be had (the
  // picture layer refuses any bitmap beyond its limit).
  void BuildPicture();
  // Makes the picture `width` × `height`, keeping the top-left pixels of the
  // old one (also their low bytes), its colours and palette; alpha beyond
  // the old picture is 255. On failure (EPNGOutMemory) nothing changes.
  void ResizePicture(uint32_t width, uint32_t height);
  // Frees the picture buffer, its palette and both planes.
  void ReleasePicture();
  // Installs a palette in a paletted picture (nothing happens otherwise):
  // with `copy_colors` its entries become the picture's colours, as many as
  // the picture's pixels can index. Without it nothing changes, because the
  // picture's colours are its palette (a palette that differed from them
  // would make the written PLTE chunk disagree with the picture drawn). An
  // empty palette leaves the colours as they are.
  void InstallPalette(const PaletteHandle& palette, bool copy_colors);
  // Makes the picture's rows share the pixels of `bitmap` (copy on write)
  // when it has the picture's size and format and runs bottom-up; returns
  // false and changes nothing otherwise.
  bool SharePixelsOf(TBitmap& bitmap);

  // Raises unless the header can be written: EPngError for an image without
  // pixels or a colour type and depth the writer cannot pack,
  // EPNGUnknownInterlace for an interlace kind other than 0 or 1; with
  // `need_picture` also EPngError when the picture buffer is missing or does
  // not match the header.
  void CheckWritable(uint8_t interlace_kind, bool need_picture) const;

  bool HasPicture() const { return picture_ != nullptr; }
  bool UsesPalette() const { return uses_palette_; }
  // A new palette of the picture's colours; null unless the picture is
  // paletted.
  PaletteHandle PicturePalette() const;
  // The colours of a paletted picture (its colours used), at most 2^bits of
  // them; empty otherwise.
  const TColorTable& PictureColors() const;
  // Replaces the colours of a paletted picture, keeping as many as its
  // pixels can index; pixels shared with another bitmap stay shared when
  // the colours do not change.
  void SetPictureColors(TColorTable colors);
  size_t RowStride() const { return row_stride_; }
  // The rows, the bottom image row first; null without a picture. The
  // non-const form makes the pixels the picture's own first.
  const uint8_t* PictureBits() const;
  uint8_t* PictureBits();
  // Image row y counted from the top.
  const uint8_t* PictureRow(uint32_t y) const {
    return PictureBits() + static_cast<size_t>(Height - 1 - y) * row_stride_;
  }
  // Width × height alpha bytes, top row first; null unless colour type 4 or 6.
  const uint8_t* AlphaPlane() const { return alpha_plane_.get(); }
  uint8_t* AlphaPlane() { return alpha_plane_.get(); }
  // Low bytes of 16-bit samples, laid out like the rows; null unless depth 16.
  const uint8_t* LowBytePlane() const { return low_byte_plane_.get(); }
  uint8_t* LowBytePlane() { return low_byte_plane_.get(); }
  // The bitmap that holds the rows and colours (its canvas is the image's
  // canvas).
  TBitmap* PictureHandle() const { return picture_.get(); }

  // The header fields (PNG, IHDR).
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  uint8_t CompressionMethod = 0;
  uint8_t FilterMethod = 0;
  uint8_t InterlaceMethod = 0;

  TPictureInfo PictureInfo;

 private:
  void AllocatePicture(int bits);

  std::unique_ptr<TBitmap> picture_;
  bool uses_palette_ = false;
  PixelBlock alpha_plane_;
  PixelBlock low_byte_plane_;
  size_t row_stride_ = 0;
};

}  // namespace mirelo
