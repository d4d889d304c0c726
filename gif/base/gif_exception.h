// Errors of the GIF codec and the unit's message texts.
#pragma once

#include "platform/exceptions.h"

namespace mirelo {

// Every error of the codec carries one of the texts below.
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

namespace gif_texts {
inline constexpr const char* kImageEmpty = "Image is empty";
inline constexpr const char* kInvalidReductionMethod = "Invalid reduction method";
inline constexpr const char* kGifImage = "GIF Image";
inline constexpr const char* kLoading = "Loading...";
inline constexpr const char* kSaving = "Saving...";
inline constexpr const char* kConverting = "Converting...";
inline constexpr const char* kRendering = "Rendering...";
inline constexpr const char* kCopying = "Copying...";
inline constexpr const char* kOptimizing = "Optimizing...";
inline constexpr const char* kUnsupportedAppExtBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* kUnknownBlockType = "Unknown GIF block type";
inline constexpr const char* kObjectTypeNotSupported = "Object type not supported for operation";
inline constexpr const char* kInvalidData = "Invalid GIF data";
inline constexpr const char* kImageHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* kImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* kClipboardStoreFailed = "Failed to store GIF on clipboard";
inline constexpr const char* kImageExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* kNoColorTable = "No global or local color table defined";
inline constexpr const char* kInvalidPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* kUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* kInvalidImageDimensions = "Invalid image dimensions";
inline constexpr const char* kImageHasNoDib = "Image has no DIB";
inline constexpr const char* kInvalidStreamOperation = "Invalid stream operation";
inline constexpr const char* kColorNotInTable = "Color not in color table";
inline constexpr const char* kColorTableEmpty = "Color table is empty";
inline constexpr const char* kPrematureEnd = "Premature end of data";
inline constexpr const char* kColorTableOverflow = "Color table overflow";
inline constexpr const char* kInvalidColorIndex = "Invalid color index";
inline constexpr const char* kUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* kInvalidSignature = "Invalid GIF signature";
inline constexpr const char* kInvalidScreenColors = "Invalid number of colors specified in Screen Descriptor";
inline constexpr const char* kInvalidImageColors = "Invalid number of colors specified in Image Descriptor";
inline constexpr const char* kUnknownExtensionType = "Unknown extension type";
inline constexpr const char* kInvalidExtensionIntroducer = "Invalid extension introducer";
inline constexpr const char* kDibAllocationFailed = "Failed to allocate memory for GIF DIB";
inline constexpr const char* kDecoderUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* kCircularTableEntry = "Circular decoder table entry";
inline constexpr const char* kInvalidTrailer = "Invalid Image trailer";
// A frame or whole-image bitmap larger than the picture layer may hold.
inline constexpr const char* kImageTooLarge = "Image too large (%d x %d pixels)";
// An extension block that its class cannot read to its end: it is skipped.
inline constexpr const char* kMalformedExtension = "Malformed extension block skipped";
inline constexpr const char* kExtensionMismatch = "Internal error: Extension Instance does not match Extension Label";
}  // namespace gif_texts

// The error of GIF data that end too soon ("Premature end of data"), raised
// by the byte readers the codec reads through.
[[noreturn]] inline void RaisePrematureEnd() { throw GIFException(gif_texts::kPrematureEnd); }

}  // namespace mirelo
