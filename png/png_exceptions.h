// Errors of the PNG codec. Each class carries one fixed English text; the
// texts are part of what users see in the error box, so they stay exactly as
// they are (spelling included).
#pragma once

#include <string>

#include "platform/exceptions.h"

namespace mirelo {

namespace png_texts {
// Adjacent literals are joined with nothing between them, so the space before a closing quote is
// what keeps the words apart.
inline constexpr const char* kInvalidFileHeader =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    "header. This file may be corruped, try obtaining it again.";
// Used when a chunk is cut off, for example the next IDAT while TIdatStreamReader::Pull still
// needs data.
inline constexpr const char* kUnexpectedEnd =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
inline constexpr const char* kIHDRNotFirst =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
    "(IHDR chunk is not the first)";
inline constexpr const char* kInvalidCRC =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
inline constexpr const char* kInvalidIHDR =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    "might be corrupted";
// AllocatePicture does not use this text: a picture too large for its own limits ends as
// EPNGOutMemory.
inline constexpr const char* kSizeExceeds =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.";
inline constexpr const char* kUnknownCompression =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.";
inline constexpr const char* kUnknownInterlace =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
inline constexpr const char* kUnknownCriticalChunk =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
inline constexpr const char* kInvalidPalette = "The \"Portable Network Graphics\" image contains an invalid palette.";
inline constexpr const char* kMissingMultipleIDAT =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// A prefix: EPNGZLIBError appends ZlibCodeText directly, so the trailing space has to stay. Code
// -3 ends the message with "Description: data error (-3)".
inline constexpr const char* kZLIBError =
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
inline constexpr const char* kNoImageData = "This \"Portable Network Graphics\" image contains no data.";
inline constexpr const char* kHeaderNotPresent =
    "This operation is not valid because the current image contains no valid header.";
inline constexpr const char* kChunksNotCompatible = "The chunks must be compatible to be assigned.";
inline constexpr const char* kNoSuchPaletteEntry = "There is no such palette entry.";
inline constexpr const char* kOutMemory =
    "Some operation could not be performed because the system is out of resources. Close some windows and try "
    "again.";
inline constexpr const char* kInvalidNewSize = "The new size provided for image resizing is invalid.";

// Texts of the writer's own refusals (raised as EPngError).
inline constexpr const char* kEmptyImage =
    "A \"Portable Network Graphics\" image must be at least one pixel wide and one pixel high; an empty bitmap "
    "cannot be saved.";
// Like the other refusals of the writer it has no class of its own, so a handler can tell them
// apart only by the message.
inline constexpr const char* kUnwritableLayout =
    "This \"Portable Network Graphics\" image cannot be saved because its header names a colour type and bit depth "
    "that have no pixel layout.";
inline constexpr const char* kPictureMismatch =
    "This \"Portable Network Graphics\" image cannot be saved because its pixels do not match its header.";
// The deflate counterpart of kZLIBError, also a prefix with a needed trailing space.
// TIdatStreamWriter::Check appends the code text and raises the result as EPngError.
inline constexpr const char* kCompressionFailed = "Could not compress the image data.\r\n Description: ";

// The description of a zlib result code as it appears after kZLIBError.
std::string ZlibCodeText(int code);
}  // namespace png_texts

// The classes here derive directly from Exception and not from one another, so catching EPngError
// does not catch the rest; a handler for the whole codec has to name Exception.
class EPNGInvalidFileHeader : public Exception {
 public:
  EPNGInvalidFileHeader() : Exception(png_texts::kInvalidFileHeader) {}
};
class EPngUnexpectedEnd : public Exception {
 public:
  EPngUnexpectedEnd() : Exception(png_texts::kUnexpectedEnd) {}
};
class EPNGIHDRNotFirst : public Exception {
 public:
  EPNGIHDRNotFirst() : Exception(png_texts::kIHDRNotFirst) {}
};
// Raised once a chunk's data has been used up and its CRC read, so rows inflated from that chunk
// may already be in the picture buffer.
class EPngInvalidCRC : public Exception {
 public:
  EPngInvalidCRC() : Exception(png_texts::kInvalidCRC) {}
};
// BuildPicture raises this when PictureBitsFor finds no layout for the colour type and bit depth,
// for example type 0 with depth 3.
class EPngInvalidIHDR : public Exception {
 public:
  EPngInvalidIHDR() : Exception(png_texts::kInvalidIHDR) {}
};
class EPNGSizeExceeds : public Exception {
 public:
  EPNGSizeExceeds() : Exception(png_texts::kSizeExceeds) {}
};
class EPNGUnknownCompression : public Exception {
 public:
  EPNGUnknownCompression() : Exception(png_texts::kUnknownCompression) {}
};
class EPNGUnknownInterlace : public Exception {
 public:
  EPNGUnknownInterlace() : Exception(png_texts::kUnknownInterlace) {}
};
class EPNGUnknownCriticalChunk : public Exception {
 public:
  EPNGUnknownCriticalChunk() : Exception(png_texts::kUnknownCriticalChunk) {}
};
class EPNGInvalidPalette : public Exception {
 public:
  EPNGInvalidPalette() : Exception(png_texts::kInvalidPalette) {}
};
// Raised when the zlib stream still needs data at the end of an IDAT chunk and the chunk that
// follows is of another type: the run of IDAT chunks must be unbroken.
class EPNGMissingMultipleIDAT : public Exception {
 public:
  EPNGMissingMultipleIDAT() : Exception(png_texts::kMissingMultipleIDAT) {}
};
// For inflate only; failures of deflate while writing are raised as EPngError.
class EPNGZLIBError : public Exception {
 public:
  // `code` is the zlib result code that inflate reported.
  explicit EPNGZLIBError(int code) : Exception(png_texts::kZLIBError + png_texts::ZlibCodeText(code)) {}
};
class EPNGNoImageData : public Exception {
 public:
  EPNGNoImageData() : Exception(png_texts::kNoImageData) {}
};
// TPNGObject::HeaderChunk raises this when the first item of the chunk list is not a TChunkIHDR,
// so anything that goes through it without asking HasHeader first can throw it.
class EPNGHeaderNotPresent : public Exception {
 public:
  EPNGHeaderNotPresent() : Exception(png_texts::kHeaderNotPresent) {}
};
// The codec's general error; it carries one of several texts.
class EPngError : public Exception {
 public:
  using Exception::Exception;
};
// BuildPicture turns both EOutOfMemory and std::bad_alloc into this. It is not derived from
// either, so handlers for those two do not catch it.
class EPNGOutMemory : public Exception {
 public:
  EPNGOutMemory() : Exception(png_texts::kOutMemory) {}
};
// Raised by SetWidth and SetHeight for sizes below 1, before the cast to unsigned could turn a
// negative size into a huge one.
class EPNGInvalidNewSize : public Exception {
 public:
  EPNGInvalidNewSize() : Exception(png_texts::kInvalidNewSize) {}
};

}  // namespace mirelo
