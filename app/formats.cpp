/*
 * Registers the platform's picture formats and then JPEG, and unregisters them in reverse order.
 */
#include "app/formats.h"

#include "platform/jpeg_image.h"
#include "platform/picture.h"

namespace mirelo {

void RegisterImageFormats() {
  RegisterPlatformFormats();
  RegisterJpegFormats();
}

void UnregisterImageFormats() {
  UnregisterJpegFormats();
  UnregisterPlatformFormats();
}

}  // namespace mirelo
