// TJPEGImage: JPEG files written and read through libjpeg.
//
// Assigning a bitmap keeps it (sharing its pixels); compression happens when
// the image is saved. Loading decodes the whole file at once, so a damaged
// file fails while it is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/graphic.h"

namespace mirelo {

// A libjpeg error, "JPEG エラー #%d" with libjpeg's message code, and
// libjpeg's own text for it as the detail.
class EJPEG : public EInvalidGraphic {
 public:
  explicit EJPEG(int code, std::string library_text = "");
  int Code() const { return code_; }

 private:
  int code_;
};

enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };
enum class TJPEGPixelFormat { jf24Bit, jf8Bit };
enum class TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

// The settings every new TJPEGImage starts with.
struct TJPEGDefaults {
  int compression_quality = 90;
  bool grayscale = false;
  bool progressive_encoding = false;
  TJPEGPerformance performance = TJPEGPerformance::jpBestQuality;
  TJPEGPixelFormat pixel_format = TJPEGPixelFormat::jf24Bit;  // 8 bits on palette displays
  bool progressive_display = false;
  TJPEGScale scale = TJPEGScale::jsFullSize;
  bool smoothing = true;
};
TJPEGDefaults JPEGDefaults();

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  const char* ClassName() const override { return "TJPEGImage"; }
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TJPEGImage>(); }

  int CompressionQuality() const { return quality_; }
  void SetCompressionQuality(int quality) { quality_ = quality; }
  bool Grayscale() const { return grayscale_; }
  void SetGrayscale(bool value) { grayscale_ = value; }
  bool ProgressiveEncoding() const { return progressive_; }
  void SetProgressiveEncoding(bool value) { progressive_ = value; }

  // From a bitmap: keeps it and drops any compressed data. From another
  // JPEG image: copies its data and picture.
  void Assign(TPersistent* source) override;

  void Draw(TCanvas& canvas, const TRect& rect) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override;
  void SetHeight(int) override;
  PaletteHandle Palette() const override;

  // Reads the rest of the stream as a JPEG file and decodes it.
  void LoadFromStream(TStream& stream) override;
  // Writes the compressed data; an assigned bitmap is compressed straight
  // into the stream as libjpeg produces the bytes (so a failure partway
  // leaves what was written so far). A bitmap without pixels gives no bytes
  // at all.
  void SaveToStream(TStream& stream) override;

  // Compresses the kept bitmap into Data() now (quality, grayscale,
  // progressive encoding and libjpeg's defaults for everything else).
  void Compress();
  // The picture as a bitmap: the assigned one, or the decoded file.
  const TBitmap* Bitmap() const { return bitmap_.get(); }
  const std::vector<uint8_t>& Data() const { return data_; }
  // ReadWarnings after a load: data that ended before the picture did, and
  // libjpeg's corrupt-data warnings in its own words. The picture shows what
  // could be read (libjpeg fills the rest in grey), as a viewer should.

 protected:
  void AssignTo(TPersistent* dest) override;

 private:
  void CompressTo(TStream& stream);

  std::unique_ptr<TBitmap> bitmap_;
  std::vector<uint8_t> data_;
  int quality_;
  bool grayscale_;
  bool progressive_;
  bool smoothing_;
  TJPEGPixelFormat pixel_format_;
};

// The JPEG part of the picture loader: "jpeg" and "jpg".
void RegisterJpegFormats();
void UnregisterJpegFormats();

}  // namespace mirelo
