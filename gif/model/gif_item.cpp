/*
 * Carries an item's warnings up to its owner image, runs file saves and loads through the item's
 * own stream methods, and supplies the integer rounding used for progress and scaling.
 */
#include "gif/model/gif_item.h"

#include "gif/base/gif_exception.h"
#include "gif/model/gif_image.h"
#include "platform/stream.h"

namespace mirelo {

void TGIFItem::ReportWarning(int severity, const std::string& message) {
  if (ownerImage != nullptr) ownerImage->DispatchWarning(this, severity, message);
}

void TGIFItem::SaveToFile(const std::string& path) {
  TFileStream file(path, fmCreate);
  SaveToStream(file);
}

void TGIFItem::LoadFromFile(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TGIFTrailer::SaveToStream(TStream& stream) {
  const uint8_t trailer = kTrailer;
  stream.WriteBuffer(&trailer, 1);
}

void TGIFTrailer::LoadFromStream(TStream& stream) {
  const std::optional<uint8_t> byte = GifReader(stream).NextByte();
  if (byte && *byte != kTrailer) ReportWarning(1, gif_texts::kInvalidTrailer);
}

StreamByteReader GifReader(TStream& stream) { return StreamByteReader(stream, &RaisePrematureEnd); }

uint8_t PercentOf(int64_t k, int64_t n) {
  if (n <= 0) return 0;
  // Adding n to the doubled fraction rounds to nearest: 2 of 3 gives (400 + 3) / 6 = 67.
  return static_cast<uint8_t>((k * 200 + n) / (2 * n));
}

int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  const int64_t product = a * b;
  const int64_t half = c / 2;
  // Division truncates toward zero, so half is first added away from zero: -5 × 1 / 2 becomes (-5
  // - 1) / 2 = -3. c must not be 0.
  return (product < 0) != (c < 0) ? (product - half) / c : (product + half) / c;
}

}  // namespace mirelo
