// Loading a PNG file: the signature, then chunk after chunk until IEND, each
// stored as an object of its class and left to read its own data.
#include <array>

#include "platform/stream.h"
#include "png/chunk_ihdr.h"
#include "png/chunk_registry.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

constexpr TChunkType kIHDR = ChunkType("IHDR");
constexpr TChunkType kIEND = ChunkType("IEND");
constexpr TChunkType kcHRM = ChunkType("cHRM");
constexpr TChunkType kPLTE = ChunkType("PLTE");

// PNG, Chunk naming conventions: bit 5 of the first letter (lower case)
// marks an ancillary chunk, one a decoder may ignore.
bool IsCritical(const TChunkType& type) { return (type[0] & 0x20) == 0; }

constexpr const char* kNoPalette = "the palette picture has no palette (PLTE chunk): its colours are made up";

}  // namespace

void TPNGObject::LoadFromStream(TStream& stream) {
  ClearChunks();
  StreamByteReader in = PngReader(stream);
  std::array<uint8_t, 8> signature{};
  if (in.ReadUpTo(signature.data(), signature.size()) != signature.size() || signature != kPngSignature)
    throw EPNGInvalidFileHeader();

  bool image_data_met = false;
  bool palette_met = false;
  for (bool first = true;; first = false) {
    const auto [length, type] = ReadChunkHead(in);
    if (first && type != kIHDR) throw EPNGIHDRNotFirst();
    // A length the stream cannot back is refused before anything is made
    // for the chunk.
    CheckChunkFits(in, length);

    // Chromaticities are not used, and the image data is decoded from the
    // first run of IDAT chunks alone: both are passed over unread.
    if (type == kcHRM || (image_data_met && type == kIDAT)) {
      in.SeekRelative(static_cast<int64_t>(length) + 4);
    } else {
      if (type == kIDAT) image_data_met = true;
      if (type == kPLTE) palette_met = true;
      chunks_.Add(CreateChunkForType(*this, type));
      TChunk& chunk = *chunks_.Item(chunks_.Count() - 1);
      if (&chunk.ChunkClass() == &TChunk::Class() && IsCritical(type)) throw EPNGUnknownCriticalChunk();
      if (!chunk.ReadChunkData(stream, type, length)) break;
    }
    if (type == kIEND) break;
  }
  if (!image_data_met) throw EPNGNoImageData();
  // PNG, PLTE: a palette picture must have one. Without it the picture is
  // shown in the stand-in colours it was built with.
  if (HeaderChunk().ColorType == 3 && !palette_met) NoteReadWarning(kNoPalette);
  Changed(this);
}

}  // namespace mirelo
