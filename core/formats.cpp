#include "core/formats.h"

#include "gif/gif_registration.h"
#include "platform/jpeg_image.h"
#include "platform/picture.h"
#include "png/png_object.h"

namespace mirelo {

void RegisterImageFormats() {
  RegisterPlatformFormats();
  RegisterJpegFormats();
  RegisterPngFormat();
  RegisterGifFormat();
}

void UnregisterImageFormats() {
  UnregisterGifFormat();
  UnregisterPngFormat();
  UnregisterJpegFormats();
  UnregisterPlatformFormats();
}

}  // namespace mirelo
