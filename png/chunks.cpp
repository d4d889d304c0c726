/*
 * Describes the chunk classes other than the header to the registry, and copies and writes their
 * contents. Most writes rebuild the chunk data from parsed fields or from the picture, store it
 * with SetChunkData and send it out through WriteFramed. PLTE and tRNS also lean on the header
 * chunk, whose picture holds the palette colours. Image data is passed straight to the decoder and
 * encoder together with the owner image.
 */
#include "png/chunks.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "platform/byte_order.h"
#include "platform/byte_writer.h"
#include "png/chunk_ihdr.h"
#include "png/idat_decoder.h"
#include "png/idat_encoder.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"

namespace mirelo {

namespace {

// The source of a copy as the copying class; a chunk of another class
// cannot be copied.
template <class T>
const T& SameClass(const TChunk& source) {
  // Guards the downcast below. A source of a derived class passes too: a TChunkzTXt is accepted
  // where T is TChunktEXt.
  if (!source.ChunkClass().InheritsFrom(T::Class())) throw EPngError(png_texts::kChunksNotCompatible);
  return static_cast<const T&>(source);
}

}  // namespace

const TChunkClass& TChunkIEND::Class() {
  static const TChunkClass info{"TChunkIEND", &TChunk::Class(), &MakeChunk<TChunkIEND>};
  return info;
}

// ---- PLTE ----

const TChunkClass& TChunkPLTE::Class() {
  static const TChunkClass info{"TChunkPLTE", &TChunk::Class(), &MakeChunk<TChunkPLTE>};
  return info;
}

// Only the count is copied, because the colours of a paletted image belong to the header's picture
// and WriteTo fetches them there.
void TChunkPLTE::CopyContent(const TChunk& source) { EntryCount = SameClass<TChunkPLTE>(source).EntryCount; }

bool TChunkPLTE::WriteTo(TStream& stream) {
  const TChunkIHDR& header = HeaderChunk();
  // Zero stands for a count not yet set. The number taken from the picture stays in the field
  // after the write.
  if (EntryCount == 0) EntryCount = static_cast<int32_t>(header.PictureColors().size());
  const size_t count = static_cast<size_t>(std::max<int32_t>(EntryCount, 0));
  if (!header.UsesPalette() && ChunkDataSize() == count * 3) {
    // A suggested palette of an RGB image never reaches the picture; the
    // entries read are all there is of it.
    WriteFramed(stream);
    return true;
  }
  // Reading mapped the file's values through DecodeLevels, so the way back to the file goes
  // through EncodeLevels. Where FillGammaTables sent several file levels to one picture level, the
  // highest of them is written.
  const auto& levels = OwnerImage().EncodeLevels;
  // Entries the palette does not have are written black.
  std::vector<uint8_t> data(count * 3, 0);
  const TColorTable& colors = header.PictureColors();
  const size_t n = std::min(count, colors.size());
  for (size_t i = 0; i < n; ++i) {
    data[3 * i] = levels[colors[i].red];
    data[3 * i + 1] = levels[colors[i].green];
    data[3 * i + 2] = levels[colors[i].blue];
  }
  SetChunkData(data);
  WriteFramed(stream);
  return true;
}

// ---- tRNS ----

const TChunkClass& TChunktRNS::Class() {
  static const TChunkClass info{"TChunktRNS", &TChunk::Class(), &MakeChunk<TChunktRNS>};
  return info;
}

void TChunktRNS::CopyContent(const TChunk& source) {
  const auto& from = SameClass<TChunktRNS>(source);
  AlphaValues = from.AlphaValues;
  SingleColour = from.SingleColour;
  // The two fields do not say how many entries are in use. WriteTo takes that from the chunk data
  // size, which is left to the base class's copy.
  TChunk::CopyContent(source);
}

bool TChunktRNS::WriteTo(TStream& stream) {
  const uint32_t size = ChunkDataSize();
  // AlphaValues overrides the stored bytes, and the data size only says how many entries go out:
  // with a size of 3, the first three are written.
  if (size <= AlphaValues.size()) SetChunkData(std::span<const uint8_t>(AlphaValues.data(), size));
  WriteFramed(stream);
  return true;
}

bool TChunktRNS::SetTransparentColor(const TChunkIHDR& header, TColor color) {
  const uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // Everything starts fully transparent, so in the palette case the matching entry keeps its 0
  // while the entries before it are raised to 255.
  AlphaValues.fill(0);
  SingleColour = true;
  switch (header.ColorType) {
    case 0:
    case 2: {
      // PNG, tRNS: grey or red, green, blue as 16-bit big-endian samples.
      // The key is kept in AlphaValues too, which is what gets written.
      const std::vector<uint8_t> key =
          header.ColorType == 0 ? std::vector<uint8_t>{0, r} : std::vector<uint8_t>{0, r, 0, g, 0, b};
      // Colour (10, 20, 30) gives 0, 10, 0, 20, 0, 30 for colour type 2. For colour type 0 only
      // the red part counts, giving 0, 10.
      std::copy(key.begin(), key.end(), AlphaValues.begin());
      SetChunkData(key);
      return true;
    }
    case 3: {
      const TColorTable& colors = header.PictureColors();
      const TRGBQuad wanted = TRGBQuad::FromRGB(r, g, b);
      for (size_t k = 0; k < colors.size(); ++k) {
        if (colors[k] != wanted) continue;
        // A match at k = 2 gives 255, 255, 0 and a data size of 3. Later entries are not written,
        // and ReadChunkData takes absent entries as 255. If the palette repeats the colour, only
        // its first entry becomes transparent.
        std::fill_n(AlphaValues.begin(), k, uint8_t{255});
        ResizeChunkData(static_cast<uint32_t>(k + 1));
        return true;
      }
      // PNG allows no more alpha entries than palette entries, so a colour
      // outside the palette cannot be made transparent.
      return false;
    }
    default: return false;
  }
}

// ---- gAMA ----

const TChunkClass& TChunkgAMA::Class() {
  static const TChunkClass info{"TChunkgAMA", &TChunk::Class(), &MakeChunk<TChunkgAMA>};
  return info;
}

// Gives a new chunk its four data bytes at once, so it can be written without having been read.
TChunkgAMA::TChunkgAMA(TPNGObject& owner) : TChunk(owner, Class()) { SetGammaValue(1); }

void TChunkgAMA::CopyContent(const TChunk& source) {
  const auto& from = SameClass<TChunkgAMA>(source);
  SetGammaValue(from.ChunkDataSize() == 4 ? LoadU32be(from.ChunkData()) : 1);
}

uint32_t TChunkgAMA::GammaValue() {
  // Getting the value can change the chunk: data of any other length is resized to four bytes, and
  // that call returns 1 whatever the bytes held.
  if (ChunkDataSize() == 4) return LoadU32be(ChunkData());
  ResizeChunkData(4);
  return 1;
}

void TChunkgAMA::SetGammaValue(uint32_t value) {
  // The store below writes four bytes, so the room must exist first. A value of 45455 is stored as
  // 00 00 B1 8F.
  if (ChunkDataSize() != 4) ResizeChunkData(4);
  StoreU32be(ChunkData(), value);
}

// ---- pHYs ----

const TChunkClass& TChunkpHYs::Class() {
  static const TChunkClass info{"TChunkpHYs", &TChunk::Class(), &MakeChunk<TChunkpHYs>};
  return info;
}

// The raw bytes need no copy, because WriteTo rebuilds them from these three fields.
void TChunkpHYs::CopyContent(const TChunk& source) {
  const auto& from = SameClass<TChunkpHYs>(source);
  PixelsPerUnitX = from.PixelsPerUnitX;
  PixelsPerUnitY = from.PixelsPerUnitY;
  UnitSpecifier = from.UnitSpecifier;
}

bool TChunkpHYs::WriteTo(TStream& stream) {
  std::vector<uint8_t> data;
  ByteWriter out(data);
  // The fields make 4 + 4 + 1 = 9 bytes, the one length from which ReadChunkData fills them.
  out.U32be(PixelsPerUnitX);
  out.U32be(PixelsPerUnitY);
  out.U8(UnitSpecifier);
  SetChunkData(data);
  WriteFramed(stream);
  return true;
}

// ---- tIME ----

const TChunkClass& TChunktIME::Class() {
  static const TChunkClass info{"TChunktIME", &TChunk::Class(), &MakeChunk<TChunktIME>};
  return info;
}

void TChunktIME::CopyContent(const TChunk& source) {
  const auto& from = SameClass<TChunktIME>(source);
  Year = from.Year;
  Month = from.Month;
  Day = from.Day;
  Hour = from.Hour;
  Minute = from.Minute;
  Second = from.Second;
}

bool TChunktIME::WriteTo(TStream& stream) {
  std::vector<uint8_t> data;
  ByteWriter out(data);
  out.U16be(Year);
  // Two year bytes and these five make the 7 bytes ReadChunkData expects, in the order it picks
  // them apart.
  for (uint8_t v : {Month, Day, Hour, Minute, Second}) out.U8(v);
  SetChunkData(data);
  WriteFramed(stream);
  return true;
}

// ---- tEXt, zTXt ----

const TChunkClass& TChunktEXt::Class() {
  static const TChunkClass info{"TChunktEXt", &TChunk::Class(), &MakeChunk<TChunktEXt>};
  return info;
}

void TChunktEXt::CopyContent(const TChunk& source) {
  const auto& from = SameClass<TChunktEXt>(source);
  Keyword = from.Keyword;
  Text = from.Text;
}

bool TChunktEXt::WriteTo(TStream& stream) {
  std::vector<uint8_t> data;
  ByteWriter out(data);
  out.Text(Keyword);
  // The reader ends the keyword at the first zero byte, so a zero inside Keyword would push its
  // remainder into the text on the next read.
  out.U8(0);
  out.Text(Text);
  SetChunkData(data);
  WriteFramed(stream);
  return true;
}

const TChunkClass& TChunkzTXt::Class() {
  // Naming TChunktEXt as the parent makes a search for that class find compressed text chunks as
  // well.
  static const TChunkClass info{"TChunkzTXt", &TChunktEXt::Class(), &MakeChunk<TChunkzTXt>};
  return info;
}

bool TChunkzTXt::WriteTo(TStream& stream) {
  // An empty text is packed as a single space and therefore reads back as one space.
  const std::string text = Text.empty() ? std::string(" ") : Text;
  // compressBound gives the worst-case size for this input, so the buffer is large enough.
  // compress2 then overwrites packed_size with the length really used, and only that part is
  // written below.
  uLongf packed_size = compressBound(static_cast<uLong>(text.size()));
  std::vector<uint8_t> packed(packed_size);
  // A failure, such as a compression level zlib does not accept, returns before the chunk data or
  // the stream is touched.
  if (compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), OwnerImage().ZlibLevel) != Z_OK)
    return false;
  std::vector<uint8_t> data;
  ByteWriter out(data);
  out.Text(Keyword);
  out.U8(0);
  out.U8(0);  // compression method: deflate
  out.Bytes(std::span<const uint8_t>(packed.data(), packed_size));
  SetChunkData(data);
  WriteFramed(stream);
  return true;
}

// ---- IDAT ----

const TChunkClass& TChunkIDAT::Class() {
  static const TChunkClass info{"TChunkIDAT", &TChunk::Class(), &MakeChunk<TChunkIDAT>};
  return info;
}

bool TChunkIDAT::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  // The base class's read is not called here; the stream, type and size go on unchanged, and the
  // decoder's result becomes the chunk's.
  return ReadImageData(OwnerImage(), stream, type, size);
}

bool TChunkIDAT::WriteTo(TStream& stream) {
  // The encoder works from the owner image and writes to the stream itself, so this method neither
  // sets chunk data nor calls WriteFramed.
  WriteImageData(OwnerImage(), stream);
  return true;
}

}  // namespace mirelo
