// The base of every block of a GIF file held in memory, and the trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gif/base/gif_warning.h"
#include "platform/graphic.h"
#include "platform/stream_reader.h"

namespace mirelo {

class TGIFImage;

// GIF versions as numbers: 1 is "87a", 2 is "89a".
inline constexpr int kGIFVersion87a = 1;
inline constexpr int kGIFVersion89a = 2;

class TGIFItem : public TPersistent {
 public:
  explicit TGIFItem(TGIFImage* owner_image) : ownerImage(owner_image) {}
  const char* ClassName() const override { return "TGIFItem"; }

  TGIFImage* OwnerImage() const { return ownerImage; }

  // The lowest GIF version that can hold this block.
  virtual int RequiredVersion() const { return kGIFVersion87a; }
  // Hands a warning to the owner image's handler.
  virtual void ReportWarning(int severity, const std::string& message);

  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  void SaveToFile(const std::string& path);
  void LoadFromFile(const std::string& path);

 protected:
  TGIFImage* ownerImage;  // not owned; null for a free-standing item
};

// The single byte that ends a GIF file.
class TGIFTrailer : public TGIFItem {
 public:
  static constexpr uint8_t kTrailer = 0x3B;
  using TGIFItem::TGIFItem;
  const char* ClassName() const override { return "TGIFTrailer"; }

  void SaveToStream(TStream& stream) override;
  // A missing trailer is accepted; a different byte only warns.
  void LoadFromStream(TStream& stream) override;
};

// The reader GIF blocks are read through: exact reads that find the data
// cut short raise "Premature end of data".
StreamByteReader GifReader(TStream& stream);

// k of n as a percentage rounded to the nearest integer (n > 0).
uint8_t PercentOf(int64_t k, int64_t n);

// a × b / c rounded to the nearest integer, halves away from zero (Windows'
// MulDiv, which frame placement and animation timing are defined by).
int64_t MulDiv(int64_t a, int64_t b, int64_t c);

}  // namespace mirelo
