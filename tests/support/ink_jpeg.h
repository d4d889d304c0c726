// JPEG files of four inks (cyan, magenta, yellow, black), as print workflows
// write them, made with libjpeg: plain CMYK, or YCCK, with or without
// Adobe's APP14 marker, whose programs store every ink inverted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace mirelo::testing {

using Inks = std::array<uint8_t, 4>;  // C, M, Y, K; 255 is full ink

enum class InkFile { kAdobeCmyk, kAdobeYcck, kPlainCmyk };

// The light that inks leave on white paper: what each of C, M and Y lets
// through, times what K lets through, as red, green and blue.
inline std::array<int, 3> LightOf(const Inks& inks) {
  std::array<int, 3> rgb{};
  for (int i = 0; i < 3; ++i) rgb[i] = ((255 - inks[i]) * (255 - inks[3]) + 127) / 255;
  return rgb;
}

// A picture of vertical stripes 16 pixels wide, one per entry of `stripes`,
// 16 rows high, at quality 100 (flat 16 × 16 blocks survive the compression
// within a step or two).
inline std::vector<uint8_t> EncodeInkJpeg(const std::vector<Inks>& stripes, InkFile kind) {
  const int width = static_cast<int>(stripes.size()) * 16, height = 16;
  const bool adobe = kind != InkFile::kPlainCmyk;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, kind == InkFile::kAdobeYcck ? JCS_YCCK : JCS_CMYK);
  cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < 4; ++c) {
      const uint8_t ink = stripes[static_cast<size_t>(x / 16)][static_cast<size_t>(c)];
      row[static_cast<size_t>(x) * 4 + static_cast<size_t>(c)] = adobe ? static_cast<uint8_t>(255 - ink) : ink;
    }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// Inks that cover the corners of the colour cube and a few mixtures.
inline std::vector<Inks> SampleInks() {
  return {{0, 0, 0, 0},   {255, 0, 0, 0}, {0, 255, 0, 0},     {0, 0, 255, 0},
          {0, 0, 0, 255}, {0, 0, 0, 128}, {50, 100, 150, 60}, {200, 30, 90, 10}};
}

}  // namespace mirelo::testing
