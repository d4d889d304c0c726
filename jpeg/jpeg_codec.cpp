// libjpeg glue.
//
// libjpeg reports a fatal error by calling the error manager's error_exit,
// which must not return; ours leaves with longjmp to the frame that runs the
// current step, and that frame returns libjpeg's message code so that the
// C++ exception is raised in our own frames. Three rules keep this sound.
// A variable of the frame that calls setjmp and is changed after setjmp is
// indeterminate after the jump unless it is volatile: the one frame that
// calls setjmp here (RunGuarded) changes none of its own variables after it,
// and everything libjpeg works on lives in the caller's frame and is reached
// through references. Each frame that can be jumped to has its own jmp_buf,
// installed on entry and withdrawn before it returns, so a jump never lands in
// a frame that has already returned. longjmp skips destructors, so between
// setjmp and the last libjpeg call of a step there are no objects with
// destructors: libjpeg's own pool or buffers made before the step hold what
// it needs, and anything allocated in between is handed to the caller's frame
// before the next libjpeg call.
#include "jpeg/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace mirelo::jpeg {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf* jump = nullptr;  // the running step's; null between steps
  int result = 0;                // what the last step returned
  bool ended_early = false;
};

extern "C" void ErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  // Outside a step libjpeg is only asked to free its memory, which cannot
  // fail; were it to, there would be no frame to return to.
  if (manager->jump == nullptr) std::abort();
  std::longjmp(*manager->jump, 1);
}

// Warnings and trace messages are dropped: a JPEG that libjpeg can decode is
// shown, however it was damaged. Only data that ended before the picture did
// is remembered, for callers that must not take a partial picture for a
// whole one.
extern "C" void EmitMessage(j_common_ptr cinfo, int msg_level) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (msg_level < 0 && manager->pub.msg_code == JWRN_JPEG_EOF) manager->ended_early = true;
}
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

// Compressed bytes go to the sink in pieces of this size: few enough writes,
// a buffer that stays in the cache, and below the size from which malloc
// maps memory of its own (mapping and unmapping it for every file would
// stall the other threads of a batch).
constexpr size_t kOutputBuffer = size_t{64} << 10;

// libjpeg's own working memory (the whole-image coefficient buffers of
// progressive files) may not exceed this; a larger need fails with libjpeg's
// "no backing store" error instead of taking gigabytes for a tiny file.
constexpr long kMaxLibjpegMemory = 1L << 30;

int FailureCode(const ErrorManager& manager) {
  return manager.pub.msg_code != 0 ? manager.pub.msg_code : kUnknownError;
}

// Runs one step of libjpeg calls with its own jump target and returns what
// the step returned, or libjpeg's message code when libjpeg failed.
template <typename Step>
int RunGuarded(ErrorManager& manager, Step&& step) {
  std::jmp_buf jump;
  std::jmp_buf* const enclosing = manager.jump;
  manager.jump = &jump;
  if (setjmp(jump) == 0) {
    manager.result = step();
  } else {
    manager.result = FailureCode(manager);
  }
  manager.jump = enclosing;
  return manager.result;
}

struct Colormap {
  int count = 0;
  int components = 0;
  uint8_t values[3][256];
};

bool AllocateImage(std::shared_ptr<TBitmapImage>& image, int width, int height, TPixelFormat format) noexcept {
  try {
    // Zeroed: libjpeg fills each row's pixels but not the padding after
    // them, which a saved bitmap file carries.
    image = TBitmapImage::Create(width, height, format, /*zeroed=*/true);
    image->bottom_up = false;  // libjpeg hands out rows from the top
    return true;
  } catch (...) {
    return false;
  }
}

// libjpeg's destination: a buffer made before the compression, handed to
// the sink each time it fills and once more at the end.
struct SinkDestination {
  jpeg_destination_mgr pub;
  ByteSink* sink;
  JOCTET* buffer;
  size_t size;
};

extern "C" void InitDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = destination->size;
}

// libjpeg asks for room: the whole buffer goes out, whatever
// free_in_buffer says.
extern "C" boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  if (!destination->sink->Write(destination->buffer, destination->size)) ERREXIT(cinfo, JERR_FILE_WRITE);
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = destination->size;
  return TRUE;
}

extern "C" void TermDestination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  const size_t used = destination->size - destination->pub.free_in_buffer;
  if (used > 0 && !destination->sink->Write(destination->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Every libjpeg call of one compression.
int CompressStep(jpeg_compress_struct& cinfo, int width, int height, RowSource& rows, const CompressSettings& settings,
                 SinkDestination& destination) {
  jpeg_create_compress(&cinfo);
  cinfo.dest = &destination.pub;
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  // Rows are blue-green-red as the bitmap stores them; libjpeg reorders them
  // itself, which gives the same file as red-green-blue input.
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, settings.quality, TRUE);
  if (settings.grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  // After the colour space: the scan script depends on the component count.
  if (settings.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rows.Row(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return 0;
}

// Print workflows write CMYK pictures, and YCCK ones that libjpeg turns
// back into CMYK. libjpeg hands out the four inks; the light left on the
// paper is what each of cyan, magenta and yellow lets through of white,
// times what black lets through. Adobe's programs store every ink inverted
// (0 for full ink) and say so with their APP14 marker; without the marker
// the values are the inks themselves.
void InksToBgr(const JSAMPLE* inks, uint8_t* bgr, JDIMENSION width, bool stored_inverted) noexcept {
  const unsigned flip = stored_inverted ? 0 : 255;
  for (JDIMENSION x = 0; x < width; ++x, inks += 4, bgr += 3) {
    const unsigned through_black = inks[3] ^ flip;
    // (a × b + 127) / 255 rounded, the light of two filters one behind the other.
    for (int ink = 0; ink < 3; ++ink)
      bgr[2 - ink] = static_cast<uint8_t>(((inks[ink] ^ flip) * through_black + 127) / 255);
  }
}

// Every libjpeg call of one decoding; returns 0 or the failure code.
int DecodeStep(jpeg_decompress_struct& cinfo, const std::vector<uint8_t>& data, const DecodeSettings& settings,
               std::shared_ptr<TBitmapImage>& image, Colormap& colormap) {
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool gray = cinfo.num_components == 1;
  const bool ink_picture = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = settings.smoothing ? TRUE : FALSE;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  // libjpeg quantises only colours it converts itself, so an ink picture
  // stays 24-bit; a palette display maps it as it maps any other.
  const bool quantize = !ink_picture && (gray || settings.quantize_colours);
  if (quantize) {
    cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 236;
    cinfo.dither_mode = JDITHER_FS;
  } else {
    cinfo.out_color_space = ink_picture ? JCS_CMYK : JCS_EXT_BGR;
  }
  const TPixelFormat format = quantize ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  // Refuse a picture too large to hold before libjpeg allocates for it.
  jpeg_calc_output_dimensions(&cinfo);
  if (RowBytes(cinfo.output_width, BitsPerPixel(format)) * uint64_t{cinfo.output_height} > kMaxBitmapBytes)
    return kNoMemory;
  jpeg_start_decompress(&cinfo);
  if (!AllocateImage(image, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), format))
    return kNoMemory;
  // The ink row lives in libjpeg's pool, which goes with the decoder
  // however the step ends.
  JSAMPARRAY ink_row = ink_picture ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                                cinfo.output_width * 4, 1)
                                   : nullptr;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image->Row(static_cast<int>(cinfo.output_scanline));
    if (ink_picture) {
      jpeg_read_scanlines(&cinfo, ink_row, 1);
      InksToBgr(ink_row[0], row, cinfo.output_width, cinfo.saw_Adobe_marker);
    } else {
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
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

int Compress(int width, int height, RowSource& rows, const CompressSettings& settings, ByteSink& out) {
  jpeg_compress_struct cinfo;
  ErrorManager manager;
  std::vector<JOCTET> buffer(kOutputBuffer);
  SinkDestination destination{};
  destination.pub.init_destination = InitDestination;
  destination.pub.empty_output_buffer = EmptyOutputBuffer;
  destination.pub.term_destination = TermDestination;
  destination.sink = &out;
  destination.buffer = buffer.data();
  destination.size = buffer.size();
  std::memset(&cinfo, 0, sizeof cinfo);
  InstallErrorManager(manager);
  cinfo.err = &manager.pub;
  const int code = RunGuarded(manager, [&] { return CompressStep(cinfo, width, height, rows, settings, destination); });
  jpeg_destroy_compress(&cinfo);
  return code;
}

int Decode(const std::vector<uint8_t>& data, const DecodeSettings& settings, std::shared_ptr<TBitmapImage>& image,
           bool& ended_early) {
  jpeg_decompress_struct cinfo;
  ErrorManager manager;
  Colormap colormap;
  std::memset(&cinfo, 0, sizeof cinfo);
  InstallErrorManager(manager);
  cinfo.err = &manager.pub;
  const int code = RunGuarded(manager, [&] { return DecodeStep(cinfo, data, settings, image, colormap); });
  jpeg_destroy_decompress(&cinfo);
  ended_early = manager.ended_early;
  if (code != 0) {
    image.reset();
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
