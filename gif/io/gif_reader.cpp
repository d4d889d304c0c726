// Reading a GIF file into the object model: the whole file (or its first
// frames), the block loop and one frame. Where blocks begin and end is the
// block walker's (gif/coding/gif_block_walker.h), which the converter's size
// estimate walks too; the header, the extensions and the trailer read their
// contents themselves (gif_header.cpp, extension_reader.cpp,
// gif_extensions.cpp, gif_item.cpp); the pixels are the LZW decoder's
// (lzw_decoder.cpp).
//
// The reader is lenient about the end of a file: a missing trailer or data
// that stop between blocks are accepted silently, while a block whose
// fixed-size part is cut short fails with "Premature end of data". A whole
// extension block that cannot be read is skipped by its sub-block sizes
// with a warning. Every warning of a load is also kept in ReadWarnings, for
// a caller that must not pass a guessed picture off as the file's.
#include "gif/base/gif_exception.h"
#include "gif/base/gif_progress.h"
#include "gif/coding/gif_block_walker.h"
#include "gif/coding/lzw_decoder.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

// Sets a flag for the lifetime of the guard.
class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

// A frame as the block walker finds it, read into the model: the extensions
// by their classes, then the descriptor, the local colour table and the
// pixels.
class FrameReader : public TGIFFrameVisitor {
 public:
  FrameReader(TGIFSubImage& frame, TGIFExtensionList& extensions, TStream& stream)
      : frame_(frame), extensions_(extensions), stream_(stream) {}

  void Extension(StreamByteReader&, const TGIFExtensionExtent& extent) override {
    extensions_.ReadExtension(stream_, frame_, extent);
  }
  void StrayByteAfterExtension() override { extensions_.ReportWarning(1, gif_texts::kInvalidExtensionIntroducer); }
  void Image(StreamByteReader&, const TImageDescriptor& descriptor, bool resized) override {
    frame_.ReadImage(stream_, descriptor, resized);
  }

 private:
  TGIFSubImage& frame_;
  TGIFExtensionList& extensions_;
  TStream& stream_;
};

}  // namespace

void TGIFImage::LoadFromStream(TStream& stream) { LoadFromStream(stream, SIZE_MAX); }

void TGIFImage::LoadFromStream(TStream& stream, size_t frame_limit) {
  WithProgress(
      *this, this, gif_texts::kLoading, [] { return true; },
      [&] {
        Reset();
        ClearReadWarnings();
        FlagGuard reading(readingFile);
        const int64_t start = stream.Position();
        try {
          screenHeader->LoadFromStream(stream);
          frameList->LoadFromStream(stream, *this, frame_limit);
          // Reading stopped at the frame limit looks no further.
          if (static_cast<size_t>(frameList->Count()) < frame_limit) {
            TGIFTrailer trailer(this);
            trailer.LoadFromStream(stream);
          }
        } catch (...) {
          // What was read stays (the header and the complete frames); the
          // stream goes back to where the file began.
          stream.SetPosition(start);
          throw;
        }
      });
}

void TGIFImageList::LoadFromStream(TStream& stream, TGIFImage& parent, size_t frame_limit) {
  StreamByteReader in = GifReader(stream);
  while (static_cast<size_t>(Count()) < frame_limit) {
    // Zero bytes between blocks are skipped; data that end here end the
    // file as well as a trailer.
    switch (NextGifBlock(in)) {
      case TGIFBlockStart::kEnd:
      case TGIFBlockStart::kTrailer: return;
      case TGIFBlockStart::kStray:
        ReportWarning(1, gif_texts::kUnknownBlockType);
        // The trailer reader is left one byte before the stray byte.
        in.SeekRelative(-1);
        return;
      case TGIFBlockStart::kFrame: break;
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
  StreamByteReader in = GifReader(stream);
  const int screen_width = ownerImage != nullptr ? ownerImage->Width() : 0;
  const int screen_height = ownerImage != nullptr ? ownerImage->Height() : 0;
  // A frame may hold extensions only: after the last image, or before
  // data that end.
  FrameReader reader(*this, *extensionItems, stream);
  WalkGifFrame(in, static_cast<uint16_t>(screen_width), static_cast<uint16_t>(screen_height), reader);
}

void TGIFSubImage::ReadImage(TStream& stream, const TImageDescriptor& read, bool resized) {
  // A side of 0 has taken the logical screen's size.
  if (resized) ReportWarning(1, gif_texts::kImageExceedsScreen);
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
