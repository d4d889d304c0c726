/*
 * Reads, copies, checks and writes the image header while keeping the picture buffer in step with
 * it. Reading stores the fields, validates them, passes the interlace byte to the owner image and
 * only then builds the picture. Writing takes that byte back from the owner, not from
 * InterlaceMethod. Copying builds a fresh picture from the copied fields before it fills in rows,
 * planes and colours.
 */
#include "png/chunk_ihdr.h"

#include <algorithm>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"
#include "png/row_layout.h"

namespace mirelo {

const TChunkClass& TChunkIHDR::Class() {
  // A static record keeps one address for the whole run, which the chunk registry relies on
  // because it stores pointers to these records.
  static const TChunkClass info{"TChunkIHDR", &TChunk::Class(), &MakeChunk<TChunkIHDR>};
  return info;
}

TChunkIHDR::TChunkIHDR(TPNGObject& owner) : TChunk(owner, Class()) {}

TChunkIHDR::~TChunkIHDR() { ReleasePicture(); }

void TChunkIHDR::CopyContent(const TChunk& source) {
  if (!source.ChunkClass().InheritsFrom(Class())) throw EPngError(png_texts::kChunksNotCompatible);
  const auto& from = static_cast<const TChunkIHDR&>(source);
  Width = from.Width;
  Height = from.Height;
  BitDepth = from.BitDepth;
  ColorType = from.ColorType;
  CompressionMethod = from.CompressionMethod;
  FilterMethod = from.FilterMethod;
  InterlaceMethod = from.InterlaceMethod;
  // Must follow the field copies, since the stride, rows and planes are laid out from them. The
  // copies below count on both pictures having the same layout.
  BuildPicture();
  if (!from.HasPicture()) return;
  // The rows are shared until either image writes to them.
  if (!SharePixelsOf(*from.PictureHandle())) {
    const size_t bytes = row_stride_ * Height;
    if (bytes != 0) std::copy_n(from.PictureBits(), bytes, PictureBits());
  }
  const size_t pixels = static_cast<size_t>(Width) * Height;
  if (alpha_plane_ && from.AlphaPlane() != nullptr) std::copy_n(from.AlphaPlane(), pixels, AlphaPlane());
  if (low_byte_plane_ && from.LowBytePlane() != nullptr)
    std::copy_n(from.LowBytePlane(), row_stride_ * Height, LowBytePlane());
  // Replaces the grey ramp or halftone palette that BuildPicture has just installed.
  SetPictureColors(from.PictureColors());
}

bool TChunkIHDR::ReadChunkData(TStream& stream, const TChunkType& type, uint32_t size) {
  TChunk::ReadChunkData(stream, type, size);
  // The callback turns running out of bytes into EPngInvalidIHDR, so the reads below need no
  // length checks of their own.
  ByteReader in(ChunkBytes(), [] { throw EPngInvalidIHDR(); });
  Width = in.U32be();
  Height = in.U32be();
  BitDepth = in.U8();
  ColorType = in.U8();
  CompressionMethod = in.U8();
  FilterMethod = in.U8();
  InterlaceMethod = in.U8();
  // The order of the checks decides which exception a header with several faults raises: a width
  // of 70000 with an impossible depth ends as EPNGSizeExceeds. The fields keep the values read
  // even when a check throws.
  if (Width > kMaxPngSide || Height > kMaxPngSide) throw EPNGSizeExceeds();
  if (CompressionMethod != 0) throw EPNGUnknownCompression();
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
  // PNG, IHDR: zero is not a valid width or height, and only some depths go
  // with each colour type. Anything else has no picture layout to decode to.
  if (Width == 0 || Height == 0 || !IsStandardLayout(ColorType, BitDepth)) throw EPngInvalidIHDR();
  OwnerImage().InterlaceKind = InterlaceMethod;
  BuildPicture();
  return true;
}

void TChunkIHDR::CheckWritable(uint8_t interlace_kind, bool need_picture) const {
  if (Width == 0 || Height == 0) throw EPngError(png_texts::kEmptyImage);
  if (!IsWritableLayout(ColorType, BitDepth)) throw EPngError(png_texts::kUnwritableLayout);
  if (interlace_kind > 1) throw EPNGUnknownInterlace();
  if (!need_picture) return;
  // The header fields are public and can change without the picture being rebuilt, so each
  // property is compared again. For example, colour type 3 at depth 2 needs a 4-bit picture, and
  // colour type 6 needs 24 bits and an alpha plane.
  const bool matches = picture_ != nullptr && static_cast<uint32_t>(picture_->Width()) == Width &&
                       static_cast<uint32_t>(picture_->Height()) == Height &&
                       PictureInfo.bmiHeader.biBitCount == PictureBitsFor(ColorType, BitDepth) &&
                       BitsPerPixel(picture_->PixelFormat()) == PictureInfo.bmiHeader.biBitCount &&
                       ((ColorType != 4 && ColorType != 6) || alpha_plane_ != nullptr);
  if (!matches) throw EPngError(png_texts::kPictureMismatch);
}

bool TChunkIHDR::WriteTo(TStream& stream) {
  // Changes the field itself, not just the byte written, so whatever reads BitDepth afterwards
  // sees 4 too.
  if (BitDepth == 2) BitDepth = 4;
  const uint8_t interlace = OwnerImage().InterlaceKind;
  CheckWritable(interlace, /*need_picture=*/false);

  std::vector<uint8_t> data;
  ByteWriter out(data);
  out.U32be(Width);
  out.U32be(Height);
  out.U8(BitDepth);
  out.U8(ColorType);
  out.U8(CompressionMethod);
  out.U8(FilterMethod);
  out.U8(interlace);
  SetChunkData(data);
  WriteFramed(stream);
  return true;
}

}  // namespace mirelo
