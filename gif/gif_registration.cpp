#include "gif/gif_registration.h"

#include <new>

#include "gif/base/gif_exception.h"
#include "gif/model/gif_image.h"
#include "platform/bitmap.h"
#include "platform/clipboard_formats.h"
#include "platform/picture.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

constexpr const char* kClassName = "TGIFImage";

std::unique_ptr<TGraphic> NewGifImage() { return std::make_unique<TGIFImage>(); }

}  // namespace

// A design decision: the file format is made known before the clipboard
// format. Both happen at start-up before anything loads a picture, so no
// caller can see one without the other.
void RegisterGifFormat() {
  TPicture::RegisterFileFormat("GIF", gif_texts::kGifImage, kClassName, NewGifImage);
  const TClipboardFormat format = PictureClipboardFormats().RegisterName(gif_texts::kGifImage);
  TPicture::RegisterClipboardFormat(format, kClassName, NewGifImage);
}

void UnregisterGifFormat() { TPicture::UnregisterGraphicClass(kClassName); }

TClipboardFormat GifClipboardFormat() { return PictureClipboardFormats().FindName(gif_texts::kGifImage); }

void TGIFImage::LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette) {
  const TClipboardFormat gif_format = GifClipboardFormat();
  if (gif_format != 0 && format == gif_format && !data.bytes.empty()) {
    // The block may be larger than the file; the reader stops at the trailer.
    TSpanStream stream(data.bytes);
    LoadFromStream(stream);
    return;
  }
  if (format != CF_BITMAP || data.bitmap == nullptr) throw GIFException(texts::kUnsupportedClipboardFormat);
  TBitmap bitmap;
  bitmap.LoadFromClipboardFormat(format, data, std::move(palette));
  Assign(&bitmap);
}

void TGIFImage::SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, PaletteHandle& palette) {
  if (Empty()) return;
  EnsureRenderCache()->SaveToClipboardFormat(format, data, palette);
  // The file goes to the clipboard as the stream holds it, without a copy.
  // Memory that runs out on the way fails the copy: the bitmap alone would
  // pass for a whole one.
  try {
    TMemoryStream file;
    SaveToStream(file);
    data.alsoOffered.emplace_back(GifClipboardFormat(), std::move(file.Data()));
  } catch (const std::bad_alloc&) {
    throw GIFException(gif_texts::kClipboardStoreFailed);
  }
}

}  // namespace mirelo
