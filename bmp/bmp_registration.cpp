#include "bmp/bmp_registration.h"

#include <memory>

#include "bmp/bmp_format.h"
#include "platform/bitmap.h"
#include "platform/picture.h"

namespace mirelo {

void RegisterBmpFormat() {
  SetBitmapFileFormat({[](TStream& stream) { return ReadBmpImage(stream); }, &WriteBmpImage});
  TPicture::RegisterFileFormat("bmp", "ビットマップ", "TBitmap", [] { return std::make_unique<TBitmap>(); });
}

void UnregisterBmpFormat() {
  TPicture::UnregisterGraphicClass("TBitmap");
  SetBitmapFileFormat({});
}

}  // namespace mirelo
