#include "core/formats.h"

#include "platform/jpeg_image.h"
#include "platform/picture.h"
#include "png/png_object.h"

namespace mirelo {

void RegisterImageFormats() {
  RegisterPlatformFormats();
  RegisterJpegFormats();
  RegisterPngFormat();
}

void UnregisterImageFormats() {
  UnregisterPngFormat();
  UnregisterJpegFormats();
  UnregisterPlatformFormats();
}

}  // namespace mirelo
