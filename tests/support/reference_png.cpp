/*
 * Decodes PNG files with libpng along two paths, both of which report failure as
 * std::runtime_error. The row path feeds libpng from memory through callbacks, turns its error
 * jump into a throw and hands over the delivered rows, which a further step can copy out as 16-bit
 * numbers. The simplified path starts from a file or from bytes and shares one finishing step that
 * yields 8-bit RGBA.
 */
#include "tests/support/reference_png.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace mirelo::testing {

namespace {

struct MemoryInput {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  // Comparing n with what is left, instead of adding it to pos, cannot wrap, because pos never
  // exceeds the size. A truncated file ends in RaiseError.
  if (n > in->bytes.size() - in->pos) png_error(png, "read past the end");
  std::memcpy(out, in->bytes.data() + in->pos, n);
  in->pos += n;
}

void RaiseError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // libpng forbids an error handler to return, so this jumps to the setjmp in DecodeWithLibpng;
  // the message is copied first, for the throw there.
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

RgbaImage FinishRgba(png_image& image) {
  if (PNG_IMAGE_FAILED(image)) throw std::runtime_error(image.message);
  image.format = PNG_FORMAT_RGBA;
  RgbaImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  // The size follows from the format set above: a 3 × 2 picture takes 3 × 2 × 4 = 24 bytes.
  result.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) throw std::runtime_error(image.message);
  return result;
}

}  // namespace

LibpngRows DecodeWithLibpng(std::span<const uint8_t> file, LibpngSamples samples) {
  // libpng leaves by longjmp. Everything the error path needs lives in one
  // block on the heap that libpng's callbacks reach, so it is up to date
  // after the jump; the pixels are not zeroed first (libpng writes them all).
  struct Decode {
    std::string error;
    MemoryInput input;
    LibpngRows image;
    std::vector<png_bytep> rows;
  };
  const auto d = std::make_unique<Decode>();
  d->input.bytes = file;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d->error, RaiseError, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng: " + d->error);
  }
  png_set_read_fn(png, &d->input, ReadFromMemory);
  png_read_info(png, info);
  LibpngRows& image = d->image;
  image.color_type = png_get_color_type(png, info);
  image.interlace = png_get_interlace_type(png, info);
  if (samples == LibpngSamples::kExpanded) {
    if (image.color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Unpacking does not rescale: a 1-bit grey sample arrives as 0 or 1, not as 0 or 255.
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  }
  png_set_interlace_handling(png);
  // Must follow the transformation requests, so that the values read below describe the delivered
  // rows. A 4-bit palette image 10 pixels wide, without transparency, gives 3 channels, 8 bits and
  // 30 bytes a row when expanded, but 1 channel, 4 bits and 5 bytes as stored.
  png_read_update_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.channels = png_get_channels(png, info);
  image.bit_depth = png_get_bit_depth(png, info);
  image.row_bytes = png_get_rowbytes(png, info);
  image.pixels.reset(new uint8_t[image.row_bytes * image.height]);
  d->rows.resize(image.height);
  for (uint32_t y = 0; y < image.height; ++y) d->rows[y] = image.pixels.get() + y * image.row_bytes;
  png_read_image(png, d->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(image);
}

SampleImage ReadSamplesWithLibpng(const std::vector<uint8_t>& file) {
  const LibpngRows rows = DecodeWithLibpng(file, LibpngSamples::kExpanded);
  SampleImage image;
  image.width = rows.width;
  image.height = rows.height;
  image.channels = rows.channels;
  image.bit_depth = rows.bit_depth;
  image.color_type = rows.color_type;
  image.interlace = rows.interlace;
  const size_t per_row = static_cast<size_t>(image.width) * static_cast<size_t>(image.channels);
  image.samples.resize(per_row * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = rows.Row(y);
    // PNG stores 16-bit samples high byte first: 0x12, 0x34 becomes 0x1234.
    for (size_t i = 0; i < per_row; ++i)
      image.samples[y * per_row + i] =
          image.bit_depth == 16 ? static_cast<uint16_t>((row[2 * i] << 8) | row[2 * i + 1]) : row[i];
  }
  return image;
}

RgbaImage ReadPngWithLibpng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // A failure here stays recorded in the image, and FinishRgba throws it.
  png_image_begin_read_from_file(&image, path.c_str());
  return FinishRgba(image);
}

RgbaImage ReadPngWithLibpng(const std::vector<uint8_t>& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
  return FinishRgba(image);
}

}  // namespace mirelo::testing
