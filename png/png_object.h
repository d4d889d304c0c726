// TPNGObject: a PNG image held as its ordered list of chunks, with the
// picture buffer owned by the header chunk.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/graphic.h"
#include "png/chunk_list.h"
#include "png/filters.h"

namespace mirelo {

class TCanvas;
class TChunkIHDR;

// The eight bytes every PNG file starts with.
inline constexpr std::array<uint8_t, 8> kPngSignature{137, 80, 78, 71, 13, 10, 26, 10};

// How an image shows what is behind it: not at all, where its pixels have
// one key colour, or by an alpha value per pixel or palette entry.
enum class TTransparencyKind { NoTransparency, ColourKeyed, AlphaBlended };

// The writer's settings on a new object: every row with the Sub filter,
// deflate level 7, not interlaced.
inline constexpr TFilterSet kDefaultFilterChoice{TFilterType::Sub};
inline constexpr uint8_t kDefaultZlibLevel = 7;
inline constexpr uint8_t kDefaultInterlaceKind = 0;

// The smallest number of data bytes per written IDAT chunk.
inline constexpr int32_t kMinIdatChunkLimit = 65535;

class TPNGObject : public TGraphic {
 public:
  TPNGObject();
  ~TPNGObject() override;
  const char* ClassName() const override { return "TPNGObject"; }
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPNGObject>(); }

  // Sample translation on the way out (identity unless gamma was read).
  std::array<uint8_t, 256> EncodeLevels{};
  // Row filters the writer may use.
  TFilterSet FilterChoice = kDefaultFilterChoice;
  // Deflate level of the image data and of compressed text.
  uint8_t ZlibLevel = kDefaultZlibLevel;
  // Interlace method written into IHDR: 0 none, 1 Adam7.
  uint8_t InterlaceKind = kDefaultInterlaceKind;
  // Sample translation on the way in (gamma).
  std::array<uint8_t, 256> DecodeLevels{};

  // Data bytes per written IDAT chunk; also the size of deflate's output
  // buffer. Values below kMinIdatChunkLimit store kMinIdatChunkLimit.
  int32_t IdatChunkLimit() const { return idat_chunk_limit_; }
  void SetIdatChunkLimit(int32_t limit);

  TPNGList& ChunkSequence() { return chunks_; }
  const TPNGList& ChunkSequence() const { return chunks_; }

  // The canvas that draws on the picture buffer; null while there is none.
  TCanvas* PictureCanvas() const;

  // Destroys every chunk, resets both level tables to identity and forgets
  // the read warnings.
  void ClearChunks();
  // The chunks note here what reading their data had to guess (missing
  // rows, an undefined filter type, a missing palette); see ReadWarnings.
  using TGraphic::NoteReadWarning;
  // The first chunk as the header; EPNGHeaderNotPresent when the list is
  // empty or starts with another chunk.
  TChunkIHDR& HeaderChunk() const;
  bool HasHeader() const;

  // Installs a palette in a paletted picture: with `copy_colors` its entries
  // become the picture's colours (see TChunkIHDR::InstallPalette); without
  // it nothing changes, the picture's colours being its palette.
  void ReplacePalette(const PaletteHandle& palette, bool copy_colors);

  // Replaces the content by a PNG image of the bitmap: 1-, 4- and 8-bit
  // bitmaps become palette images with 2, 16 or 256 entries, all others 8-bit
  // RGB. With `transparent` the colour `transparent_color` (RGB) becomes
  // transparent through a tRNS chunk, unless a paletted bitmap has no entry
  // of that colour. A bitmap without pixels is refused with EPngError and
  // leaves the object as it was.
  void ImportBitmapHandle(TBitmap& bitmap, bool transparent, TColor transparent_color);

  // From null: empty; from a TPNGObject: a copy (settings and chunks); from a
  // TBitmap: ImportBitmapHandle with its transparency.
  void Assign(TPersistent* source) override;

  // Colour-keyed for grey and RGB images with a tRNS chunk and for palette
  // images whose tRNS makes exactly one entry fully transparent; blended
  // for other palette images with tRNS and for images with an alpha
  // channel; otherwise none.
  TTransparencyKind TransparencyKind() const;
  // The key colour of a colour-keyed image (black when there is none): the
  // grey or RGB key as the picture holds it (the high byte of 16-bit
  // samples), or the colour of the first fully transparent palette entry.
  TColor TransparentColour() const;
  bool Transparent() const override { return TransparencyKind() != TTransparencyKind::NoTransparency; }

  // Stretches the picture into the rectangle by nearest neighbour: copied,
  // with the key colour showing the background, or blended over it by
  // alpha. EPngError when a blended palette image uses an index beyond its
  // palette; EPNGOutMemory when the blend cannot get its row buffers.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  bool Empty() const override { return chunks_.Count() == 0; }
  int Width() const override;
  int Height() const override;
  PaletteHandle Palette() const override;
  // Re-create the picture at the new size, keeping the top-left pixels
  // (new alpha is opaque); EPNGInvalidNewSize below 1.
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  void SetPalette(PaletteHandle palette) override;
  // Replaces the content by the file's chunks and decoded picture. On
  // failure the chunks read so far stay, and the error is the codec's.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette) override;
  // Puts the image on the clipboard as a bitmap (see AssignTo).
  void SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, PaletteHandle& palette) override;

  // One pixel of the picture as a colour; 0 outside the image.
  virtual TColor GetPixel(int x, int y) const;
  // Stores the nearest palette entry (palette and grey pictures), the red
  // component (grey with alpha) or the colour (RGB); nothing outside.
  virtual void SetPixel(int x, int y, TColor color);

 protected:
  // Into a TBitmap: a bitmap of the image's size and a format that holds
  // its colours (1, 4 or 8 bits with the picture's own colour table, or 24
  // bits), with the image drawn on it; a colour-keyed image makes it
  // transparent on the key colour.
  void AssignTo(TPersistent* dest) override;

 private:
  void CopyFrom(const TPNGObject& source);
  void ConvertToBitmap(TBitmap& bitmap);
  void DrawAlphaBlended(TCanvas& canvas, TRect rect) const;

  int32_t idat_chunk_limit_ = kMinIdatChunkLimit;
  TPNGList chunks_;
};

// Registers TPNGObject with the picture loader for ".png" files, and
// withdraws it; called at start-up and shut-down.
void RegisterPngFormat();
void UnregisterPngFormat();

}  // namespace mirelo
