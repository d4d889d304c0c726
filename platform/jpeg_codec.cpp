// libjpeg glue. Between setjmp and the last libjpeg call of each function
// there are no objects with destructors: libjpeg leaves through longjmp, which
// would skip them.
#include "platform/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace mirelo::jpeg {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

extern "C" void ErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(manager->jump, 1);
}

// Warnings and trace messages are dropped: a JPEG that libjpeg can decode is
// shown, however it was damaged.
extern "C" void EmitMessage(j_common_ptr, int) {}
extern "C" void OutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.pub.error_exit = ErrorExit;
  manager.pub.emit_message = EmitMessage;
  manager.pub.output_message = OutputMessage;
}

// Code reported for a failure that carries no libjpeg message code.
constexpr int kUnknownError = -1;
constexpr int kNoMemory = -2;

// libjpeg's own working memory (the whole-image coefficient buffers of
// progressive files) may not exceed this; a larger need fails with libjpeg's
// "no backing store" error instead of taking gigabytes for a tiny file.
constexpr long kMaxLibjpegMemory = 1L << 30;

int FailureCode(const ErrorManager& manager) { return manager.pub.msg_code != 0 ? manager.pub.msg_code : kUnknownError; }

struct Colormap {
  int count = 0;
  int components = 0;
  uint8_t values[3][256];
};

bool AllocateImage(std::shared_ptr<TBitmapImage>& image, int width, int height, TPixelFormat format) noexcept {
  try {
    image = TBitmapImage::Create(width, height, format, /*zeroed=*/false);
    image->bottom_up = false;  // libjpeg hands out rows from the top
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

int Compress(int width, int height, RowSource& rows, const CompressSettings& settings, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo;
  ErrorManager manager;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::memset(&cinfo, 0, sizeof cinfo);
  InstallErrorManager(manager);
  cinfo.err = &manager.pub;
  if (setjmp(manager.jump) != 0) {
    const int code = FailureCode(manager);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return code;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  // Rows are blue-green-red as the bitmap stores them; libjpeg reorders them
  // itself, which gives the same file as red-green-blue input.
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, settings.quality, TRUE);
  if (settings.grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rows.Row(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  bool stored = true;
  try {
    out.assign(buffer, buffer + size);
  } catch (...) {
    stored = false;
  }
  std::free(buffer);
  return stored ? 0 : kNoMemory;
}

namespace {

// Everything up to the first output row; returns 0 or the failure code.
int DecodeInto(jpeg_decompress_struct& cinfo, ErrorManager& manager, const std::vector<uint8_t>& data,
               const DecodeSettings& settings, std::shared_ptr<TBitmapImage>& image, Colormap& colormap) {
  if (setjmp(manager.jump) != 0) return FailureCode(manager);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool gray = cinfo.num_components == 1;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = settings.smoothing ? TRUE : FALSE;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  const bool quantize = gray || settings.quantize_colours;
  if (quantize) {
    cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 236;
    cinfo.dither_mode = JDITHER_FS;
  } else {
    cinfo.out_color_space = JCS_EXT_BGR;
  }
  const TPixelFormat format = quantize ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  // Refuse a picture too large to hold before libjpeg allocates for it.
  jpeg_calc_output_dimensions(&cinfo);
  if (RowBytes(cinfo.output_width, BitsPerPixel(format)) * uint64_t{cinfo.output_height} > kMaxBitmapBytes)
    return kNoMemory;
  jpeg_start_decompress(&cinfo);
  if (!AllocateImage(image, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), format))
    return kNoMemory;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image->Row(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  if (quantize) {
    colormap.count = cinfo.actual_number_of_colors;
    colormap.components = cinfo.out_color_components;
    for (int c = 0; c < colormap.components && c < 3; ++c)
      for (int i = 0; i < colormap.count && i < 256; ++i) colormap.values[c][i] = cinfo.colormap[c][i];
  }
  jpeg_finish_decompress(&cinfo);
  return 0;
}

}  // namespace

int Decode(const std::vector<uint8_t>& data, const DecodeSettings& settings, std::shared_ptr<TBitmapImage>& image) {
  jpeg_decompress_struct cinfo;
  ErrorManager manager;
  Colormap colormap;
  std::memset(&cinfo, 0, sizeof cinfo);
  InstallErrorManager(manager);
  cinfo.err = &manager.pub;
  if (setjmp(manager.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    image.reset();
    return FailureCode(manager);
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
  const int code = DecodeInto(cinfo, manager, data, settings, image, colormap);
  jpeg_destroy_decompress(&cinfo);
  if (code != 0) {
    image.reset();
    if (code == kNoMemory) return kNoMemory;
    return code;
  }
  if (colormap.count > 0) {
    image->colors.resize(static_cast<size_t>(colormap.count));
    for (int i = 0; i < colormap.count; ++i) {
      const bool gray = colormap.components == 1;
      const uint8_t r = colormap.values[0][i];
      const uint8_t g = gray ? r : colormap.values[1][i];
      const uint8_t b = gray ? r : colormap.values[2][i];
      image->colors[static_cast<size_t>(i)] = TRGBQuad{b, g, r, 0};
    }
  }
  return 0;
}

}  // namespace mirelo::jpeg
