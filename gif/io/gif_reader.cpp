// Reading a GIF file into the object model: the whole file, the block loop
// and one frame. The header, the extensions and the trailer read themselves
// (gif_header.cpp, extension_reader.cpp, gif_extensions.cpp, gif_item.cpp);
// the pixels are the LZW decoder's (lzw_decoder.cpp).
//
// The reader is lenient about the end of a file: a missing trailer or data
// that stop between blocks are accepted silently, while a block whose
// fixed-size part is cut short fails with "Premature end of data".
#include <optional>

#include "gif/base/gif_exception.h"
#include "gif/base/gif_progress.h"
#include "gif/coding/lzw_decoder.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

constexpr uint8_t kImageSeparator = TImageDescriptor::kImageSeparator;
constexpr uint8_t kTrailer = TGIFTrailer::kTrailer;

}  // namespace

void TGIFImage::LoadFromStream(TStream& stream) {
  WithProgress(*this, this, gif_texts::kLoading, [] { return true; }, [&] {
    Reset();
    const int64_t start = stream.Position();
    try {
      screenHeader->LoadFromStream(stream);
      frameList->LoadFromStream(stream, *this);
      TGIFTrailer trailer(this);
      trailer.LoadFromStream(stream);
    } catch (...) {
      // What was read stays (the header and the complete frames); the
      // stream goes back to where the file began.
      stream.SetPosition(start);
      throw;
    }
  });
}

void TGIFImageList::LoadFromStream(TStream& stream, TGIFImage& parent) {
  StreamByteReader in = GifReader(stream);
  for (;;) {
    // Zero bytes between blocks are skipped; data that end here end the
    // file as well as a trailer.
    std::optional<uint8_t> byte = in.NextByte();
    while (byte && *byte == 0) byte = in.NextByte();
    if (!byte) return;
    in.SeekRelative(-1);
    if (*byte == kTrailer) return;
    if (*byte != TGIFExtension::kIntroducer && *byte != kImageSeparator) {
      ReportWarning(1, gif_texts::kUnknownBlockType);
      // The trailer reader is left one byte before the stray byte.
      in.SeekRelative(-1);
      return;
    }
    auto frame = std::make_unique<TGIFSubImage>(&parent);
    frame->LoadFromStream(stream);
    Add(std::move(frame));
    // Frames are rendered when first drawn, never while the file is read:
    // nothing to redraw yet.
    parent.Progress(this, TProgressStage::psRunning, PercentOf(in.Position(), in.Size()), /*redraw=*/false, TRect{},
                    gif_texts::kLoading);
  }
}

void TGIFSubImage::LoadFromStream(TStream& stream) {
  Reset();
  extensionItems->LoadFromStream(stream, *this);
  StreamByteReader in = GifReader(stream);
  // A frame may hold extensions only: after the last image, or before
  // data that end.
  const std::optional<uint8_t> next = in.NextByte();
  if (!next) return;
  in.SeekRelative(-1);
  if (*next == kTrailer || *next == 0) return;

  // The separator is kept as read; the block loop has seen it already.
  TImageDescriptor read;
  in.ReadExact(read.data(), TImageDescriptor::kSize);
  if (read.Width() == 0 || read.Height() == 0) {
    const int screen_width = ownerImage != nullptr ? ownerImage->Width() : 0;
    const int screen_height = ownerImage != nullptr ? ownerImage->Height() : 0;
    read.SetWidth(static_cast<uint16_t>(screen_width));
    read.SetHeight(static_cast<uint16_t>(screen_height));
    ReportWarning(1, gif_texts::kImageExceedsScreen);
  }
  // A stray byte read as a descriptor may announce any size: it is refused
  // before anything is allocated for it.
  if (ownerImage != nullptr) ownerImage->CheckPictureSize(read.Width(), read.Height(), 1);
  descriptor = read;
  const uint8_t packed = descriptor.PackedFields();
  if ((packed & TImageDescriptor::kLocalTableFlag) != 0) localColors->ReadTable(stream, 2 << (packed & 7));
  ReadPixels(stream);
}

void TGIFSubImage::ReadPixels(TStream& stream) {
  AllocatePixels();
  // Pixels the data do not reach are transparent, when the frame has a
  // transparent colour, else colour 0.
  const uint8_t fill = hasTransparency && controlBlock != nullptr ? controlBlock->TransparentColorIndex() : 0;
  ReadFramePixels(stream, pixelIndices.get(), Width(), Height(), Interlaced(), fill,
                  [this](const std::string& message) { ReportWarning(1, message); });
}

}  // namespace mirelo
