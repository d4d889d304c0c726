/*
 * Holds a JPEG picture in two forms, the compressed bytes in `data_` and the decoded pixels in
 * `bitmap_`, and moves it between them through the codec. Loading fills both; assigning a bitmap
 * leaves only pixels, and `Compress` makes the bytes from them. Saving prefers the bytes and
 * compresses the pixels only when there are none. Codec failures come back as a report, which is
 * turned into an exception here, after libjpeg has finished.
 */
#include "jpeg/jpeg_image.h"

#include <algorithm>
#include <exception>

#include "jpeg/jpeg_codec.h"
#include "platform/canvas.h"
#include "platform/display.h"
#include "platform/picture.h"
#include "platform/pixel_rows.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

// What a converter says of a JPEG whose data ended before its picture did.
constexpr const char* kEndedEarly = "the file ended early: the picture is incomplete";

void RaiseJpegFailure(const jpeg::LibraryReport& report) {
  if (report.code == 0) return;
  if (report.code == jpeg::kNoMemory) throw EOutOfMemory(texts::kOutOfMemory);
  throw EJPEG(report.code, report.error_text);
}

// Rows of any bitmap as blue-green-red bytes: 24-bit rows as they are,
// every other format converted one row at a time into a reused buffer.
class BitmapRows final : public jpeg::RowSource {
 public:
  explicit BitmapRows(const TBitmap& bitmap) : rows_(bitmap.Image(), TPixelFormat::pf24bit) {}
  const uint8_t* Row(int y) noexcept override { return rows_.Row(y); }

 private:
  TFormatRows rows_;
};

// The compressed bytes written to a stream as libjpeg produces them. A
// stream that fails is remembered and the failure raised once libjpeg has
// let go: what the stream threw, or the short write's EWriteError.
class StreamSink final : public jpeg::ByteSink {
 public:
  explicit StreamSink(TStream& stream) : stream_(stream) {}
  // An exception must not unwind through libjpeg's frames, and one leaving a noexcept function
  // would end the program, so it is parked in `failure_` and false stops the compression.
  bool Write(const uint8_t* bytes, size_t count) noexcept override {
    try {
      stream_.WriteBuffer(bytes, count);
      return true;
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
  }
  void RaiseFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  TStream& stream_;
  std::exception_ptr failure_;
};

}  // namespace

// Code 42, for instance, gives the message "JPEG エラー #42"; libjpeg's own text travels beside it.
EJPEG::EJPEG(int code, std::string library_text)
    : EInvalidGraphic(Format("JPEG エラー #%d", code), std::move(library_text)), code_(code) {}

// A display of 8 bits per pixel or fewer selects `jf8Bit`, which makes a later load quantise
// colour files as well. The constructor copies the result, so an existing image keeps its format
// if the display changes.
TJPEGDefaults JPEGDefaults() {
  TJPEGDefaults defaults;
  if (ScreenBitsPerPixel() <= 8) defaults.pixel_format = TJPEGPixelFormat::jf8Bit;
  return defaults;
}

TJPEGImage::TJPEGImage() {
  const TJPEGDefaults defaults = JPEGDefaults();
  quality_ = defaults.compression_quality;
  grayscale_ = defaults.grayscale;
  progressive_ = defaults.progressive_encoding;
  smoothing_ = defaults.smoothing;
  pixel_format_ = defaults.pixel_format;
}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TPersistent* source) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    // The old bytes describe the previous picture; left in place, they would be what
    // `SaveToStream` writes.
    data_.clear();
    ClearReadWarnings();
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(bitmap);
    Changed(this);
    return;
  }
  if (auto* other = dynamic_cast<TJPEGImage*>(source)) {
    // Going on with itself as source would clear the warnings about to be copied and reset the
    // bitmap before it could be read.
    if (other == this) return;
    data_ = other->data_;
    // The same data, so the same damage.
    ClearReadWarnings();
    for (const std::string& warning : other->ReadWarnings()) NoteReadWarning(warning);
    // Only the compression settings come along; `smoothing_` and `pixel_format_`, which are used
    // when loading, stay the target's own.
    quality_ = other->quality_;
    grayscale_ = other->grayscale_;
    progressive_ = other->progressive_;
    bitmap_.reset();
    if (other->bitmap_) {
      bitmap_ = std::make_unique<TBitmap>();
      bitmap_->Assign(other->bitmap_.get());
    }
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    if (bitmap_) {
      bitmap->Assign(bitmap_.get());
    } else {
      bitmap->Assign(nullptr);
    }
    return;
  }
  TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) {
  if (bitmap_) bitmap_->Draw(canvas, rect);
}

bool TJPEGImage::Empty() const { return bitmap_ == nullptr && data_.empty(); }
int TJPEGImage::Width() const { return bitmap_ ? bitmap_->Width() : 0; }
int TJPEGImage::Height() const { return bitmap_ ? bitmap_->Height() : 0; }

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("JPEG イメージのサイズは変更できません"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("JPEG イメージのサイズは変更できません"); }

PaletteHandle TJPEGImage::Palette() const { return bitmap_ ? bitmap_->Palette() : nullptr; }

void TJPEGImage::LoadFromStream(TStream& stream) {
  ClearReadWarnings();
  // Everything from the current position to the end is taken as the file: size 1000 at position
  // 200 gives 800 bytes, and a position past the end gives 0.
  const int64_t available = std::max<int64_t>(stream.Size() - stream.Position(), 0);
  std::vector<uint8_t> data(static_cast<size_t>(available));
  stream.ReadBuffer(data.data(), data.size());
  jpeg::DecodeSettings settings;
  settings.smoothing = smoothing_;
  settings.quantize_colours = pixel_format_ == TJPEGPixelFormat::jf8Bit;
  std::shared_ptr<TBitmapImage> image;
  const jpeg::LibraryReport report = jpeg::Decode(data, settings, image);
  // Must come before `image` is used, since a failed decode leaves it null. The members are
  // replaced only further down, so a failure here keeps the earlier picture, though its warnings
  // are already cleared.
  RaiseJpegFailure(report);
  if (report.ended_early) NoteReadWarning(kEndedEarly);
  for (const std::string& warning : report.warnings) NoteReadWarning(warning);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetImage(std::move(image));
  bitmap_ = std::move(bitmap);
  data_ = std::move(data);
  Changed(this);
}

// Needs a non-null `bitmap_`; both callers check that first.
void TJPEGImage::CompressTo(TStream& stream) {
  BitmapRows rows(*bitmap_);
  jpeg::CompressSettings settings;
  settings.quality = quality_;
  settings.grayscale = grayscale_;
  settings.progressive = progressive_;
  StreamSink sink(stream);
  const jpeg::LibraryReport report = jpeg::Compress(bitmap_->Width(), bitmap_->Height(), rows, settings, sink);
  // The stream's own exception goes first: a failed write also makes libjpeg report a write error,
  // which would hide the real cause.
  sink.RaiseFailure();
  RaiseJpegFailure(report);
}

void TJPEGImage::Compress() {
  if (!bitmap_) return;
  // Cleared before compressing, so if that throws, no outdated bytes remain and the pixels are
  // still there to save from.
  data_.clear();
  if (bitmap_->Empty()) return;
  TMemoryStream out;
  CompressTo(out);
  data_ = std::move(out.Data());
}

void TJPEGImage::SaveToStream(TStream& stream) {
  // Held bytes go out unchanged, which spares a loaded file a second lossy compression. A new
  // quality therefore has no effect on them until `Compress` runs.
  if (!data_.empty()) {
    stream.WriteBuffer(data_.data(), data_.size());
  } else if (bitmap_ && !bitmap_->Empty()) {
    // Straight to the stream: no copy of the whole file in memory.
    CompressTo(stream);
  }
}

void RegisterJpegFormats() {
  auto make = [] { return std::make_unique<TJPEGImage>(); };
  TPicture::RegisterFileFormat("jpeg", "JPEG イメージファイル", "TJPEGImage", make);
  TPicture::RegisterFileFormat("jpg", "JPEG イメージファイル", "TJPEGImage", make);
}

void UnregisterJpegFormats() { TPicture::UnregisterGraphicClass("TJPEGImage"); }

}  // namespace mirelo
