/*
 * Registers the BMP, JPEG, PNG and GIF formats through their codecs' own functions, and withdraws
 * them in the reverse order.
 */
#include "core/formats.h"

#include "bmp/bmp_registration.h"
#include "gif/gif_registration.h"
#include "jpeg/jpeg_image.h"
#include "png/png_object.h"

namespace mirelo {

void RegisterImageFormats() {
  RegisterBmpFormat();
  RegisterJpegFormats();
  RegisterPngFormat();
  RegisterGifFormat();
}

void UnregisterImageFormats() {
  UnregisterGifFormat();
  UnregisterPngFormat();
  UnregisterJpegFormats();
  UnregisterBmpFormat();
}

}  // namespace mirelo
