#include "tests/support/reference_png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace mirelo::testing {

namespace {

RgbaImage Finish(png_image& image) {
  if (PNG_IMAGE_FAILED(image)) throw std::runtime_error(image.message);
  image.format = PNG_FORMAT_RGBA;
  RgbaImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) throw std::runtime_error(image.message);
  return result;
}

}  // namespace

RgbaImage ReadPngWithLibpng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_file(&image, path.c_str());
  return Finish(image);
}

RgbaImage ReadPngWithLibpng(const std::vector<uint8_t>& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
  return Finish(image);
}

}  // namespace mirelo::testing
