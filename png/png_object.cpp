/*
 * Holds a PNG image as an ordered list of chunks, with the header as item 0. The header chunk owns
 * the picture buffer, so size, canvas and palette are asked of it. HeaderChunk throws when there
 * is no header, while Width, Height and PictureCanvas check first and return 0 or null. Assigning
 * a PNG copies it chunk by chunk, and saving writes the signature and then the chunks in list
 * order.
 */
#include "png/png_object.h"

#include <numeric>

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "png/chunk_ihdr.h"
#include "png/png_exceptions.h"

namespace mirelo {

TPNGObject::TPNGObject() : chunks_(*this) { ClearChunks(); }

TPNGObject::~TPNGObject() { ClearChunks(); }

// The encoder casts this limit to size_t, where a negative value would become enormous.
void TPNGObject::SetIdatChunkLimit(int32_t limit) { idat_chunk_limit_ = std::max(limit, kMinIdatChunkLimit); }

void TPNGObject::ClearChunks() {
  // Identity tables: each level maps to itself, so GreyRamp gives a plain ramp until other levels
  // are set.
  std::iota(EncodeLevels.begin(), EncodeLevels.end(), uint8_t{0});
  std::iota(DecodeLevels.begin(), DecodeLevels.end(), uint8_t{0});
  chunks_.SetCount(0);
  ClearReadWarnings();
}

// A null item also counts as no header, since dynamic_cast of null gives null.
bool TPNGObject::HasHeader() const { return dynamic_cast<TChunkIHDR*>(chunks_.Item(0)) != nullptr; }

TChunkIHDR& TPNGObject::HeaderChunk() const {
  auto* header = dynamic_cast<TChunkIHDR*>(chunks_.Item(0));
  if (header == nullptr) throw EPNGHeaderNotPresent();
  return *header;
}

TCanvas* TPNGObject::PictureCanvas() const {
  if (!HasHeader() || !HeaderChunk().HasPicture()) return nullptr;
  return &HeaderChunk().PictureHandle()->Canvas();
}

int TPNGObject::Width() const { return HasHeader() ? static_cast<int>(HeaderChunk().Width) : 0; }

int TPNGObject::Height() const { return HasHeader() ? static_cast<int>(HeaderChunk().Height) : 0; }

PaletteHandle TPNGObject::Palette() const {
  // Always a new palette: callers cannot change the image's colours behind it.
  return HeaderChunk().PicturePalette();
}

void TPNGObject::SetPalette(PaletteHandle palette) { ReplacePalette(palette, true); }

void TPNGObject::ReplacePalette(const PaletteHandle& palette, bool copy_colors) {
  HeaderChunk().InstallPalette(palette, copy_colors);
}

void TPNGObject::Assign(TPersistent* source) {
  if (source == nullptr) {
    ClearChunks();
  } else if (auto* png = dynamic_cast<TPNGObject*>(source)) {
    CopyFrom(*png);
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    ImportBitmapHandle(*bitmap, bitmap->Transparent(), ColorToRGB(bitmap->TransparentColor()));
  } else {
    TGraphic::Assign(source);
  }
}

void TPNGObject::AssignTo(TPersistent* dest) {
  // Tested before the header, so an empty image can be copied to another PNG; a bitmap needs a
  // header to convert from.
  if (auto* png = dynamic_cast<TPNGObject*>(dest)) {
    png->CopyFrom(*this);
    return;
  }
  auto* bitmap = dynamic_cast<TBitmap*>(dest);
  if (bitmap != nullptr && HasHeader()) {
    ConvertToBitmap(*bitmap);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TPNGObject::CopyFrom(const TPNGObject& source) {
  // Without this, ClearChunks would empty the source before it is copied.
  if (&source == this) return;
  InterlaceKind = source.InterlaceKind;
  SetIdatChunkLimit(source.IdatChunkLimit());
  ZlibLevel = source.ZlibLevel;
  FilterChoice = source.FilterChoice;
  // Must come before the tables, chunks and warnings are copied, because it resets all of them.
  ClearChunks();
  // The level tables travel with the chunks: the picture holds samples as
  // decoded, and the copy must write them back as the source would.
  EncodeLevels = source.EncodeLevels;
  DecodeLevels = source.DecodeLevels;
  const TPNGList& from = source.ChunkSequence();
  chunks_.SetCount(from.Count());
  for (size_t i = 0; i < from.Count(); ++i) {
    const TChunk* original = from.Item(i);
    // The slot stays in place, so later chunks keep their index.
    if (original == nullptr) continue;
    // Created through the source chunk's own class, so the copy has the same type but belongs to
    // this image.
    chunks_.SetItem(i, original->ChunkClass().create(*this));
    chunks_.Item(i)->CopyContent(*original);
  }
  // The same chunks hold the same damage.
  for (const std::string& warning : source.ReadWarnings()) NoteReadWarning(warning);
}

void TPNGObject::SaveToStream(TStream& stream) {
  stream.WriteBuffer(kPngSignature);
  for (size_t i = 0; i < chunks_.Count(); ++i)
    if (TChunk* chunk = chunks_.Item(i)) chunk->WriteTo(stream);
}

void TPNGObject::LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette) {
  if (format != CF_BITMAP || data.bitmap == nullptr) {
    TGraphic::LoadFromClipboardFormat(format, data, palette);
    return;
  }
  ImportBitmapHandle(*data.bitmap, false, clBlack);
}

void RegisterPngFormat() {
  TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", "TPNGObject",
                               [] { return std::make_unique<TPNGObject>(); });
}

// The name must match the class name given in RegisterPngFormat.
void UnregisterPngFormat() { TPicture::UnregisterGraphicClass("TPNGObject"); }

}  // namespace mirelo
