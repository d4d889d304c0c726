// Which kind of transparency an image has, and its key colour.
#include "png/chunk_ihdr.h"
#include "png/chunks.h"
#include "png/png_object.h"
#include "png/row_unpacker.h"

namespace mirelo {

TTransparencyKind TPNGObject::TransparencyKind() const {
  if (!HasHeader()) return TTransparencyKind::NoTransparency;
  const TChunktRNS* transparency = chunks_.FindByClass<TChunktRNS>();
  switch (HeaderChunk().ColorType) {
    case 0:
    case 2: return transparency != nullptr ? TTransparencyKind::ColourKeyed : TTransparencyKind::NoTransparency;
    case 3:
      if (transparency == nullptr) return TTransparencyKind::NoTransparency;
      return transparency->SingleColour ? TTransparencyKind::ColourKeyed : TTransparencyKind::AlphaBlended;
    case 4:
    case 6: return TTransparencyKind::AlphaBlended;
    default: return TTransparencyKind::NoTransparency;
  }
}

TColor TPNGObject::TransparentColour() const {
  const TChunktRNS* transparency = chunks_.FindByClass<TChunktRNS>();
  if (!HasHeader() || transparency == nullptr) return clBlack;
  const TChunkIHDR& header = HeaderChunk();
  // PNG, tRNS: the key is one 16-bit sample per channel, big-endian. The
  // picture holds 16-bit samples by their high byte, so that byte is the
  // key; at other depths the sample is the low byte.
  const std::array<uint8_t, 256>& key = transparency->AlphaValues;
  const size_t sample = header.BitDepth == 16 ? 0 : 1;
  switch (header.ColorType) {
    case 0: {
      // The grey palette entry that stands for the key level.
      unsigned index = key[sample];
      if (header.BitDepth == 2 && index < 4) index = WidenTwoBitSample(index, 0);
      const uint8_t grey = ColorEntry(header.PictureColors(), index).red;
      return RGB(grey, grey, grey);
    }
    case 2: return RGB(DecodeLevels[key[sample]], DecodeLevels[key[2 + sample]], DecodeLevels[key[4 + sample]]);
    case 3: {
      const TChunkPLTE* palette = chunks_.FindByClass<TChunkPLTE>();
      const size_t entries = std::min<size_t>(transparency->ChunkDataSize(), key.size());
      for (size_t i = 0; i < entries; ++i) {
        if (key[i] != 0) continue;
        // Without a PLTE chunk the picture's own colours are all there is.
        return palette != nullptr ? palette->EntryColour(static_cast<int>(i))
                                  : ColorEntry(header.PictureColors(), i).ToColor();
      }
      return clBlack;
    }
    default: return clBlack;
  }
}

}  // namespace mirelo
