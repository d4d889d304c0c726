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

// TBitmap keeps its file format: it is the bitmap's own, not a registration,
// and whatever still holds a bitmap may save it; only ".bmp" leaves the
// picture registry.
void UnregisterBmpFormat() { TPicture::UnregisterGraphicClass("TBitmap"); }

}  // namespace mirelo
