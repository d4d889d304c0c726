// What libjpeg, the outside reference decoder, reads from the header of a
// JPEG file we wrote, and the quantisation tables libjpeg's quality setting
// should have produced, worked out here from the JPEG standard's tables.
#pragma once

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace mirelo::testing {

struct JpegHeader {
  int components = 0;
  int h0 = 0, v0 = 0, h1 = 0, v1 = 0;  // sampling of the first two components
  bool jfif = false;
  int density_unit = -1, x_density = 0, y_density = 0;
  bool progressive = false;       // libjpeg's progressive_mode
  std::vector<int> luma, chroma;  // quantisation tables 0 and 1, natural order
};

inline JpegHeader ReadJpegHeader(const std::vector<uint8_t>& data) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  JpegHeader r;
  r.components = cinfo.num_components;
  r.h0 = cinfo.comp_info[0].h_samp_factor;
  r.v0 = cinfo.comp_info[0].v_samp_factor;
  if (r.components > 1) {
    r.h1 = cinfo.comp_info[1].h_samp_factor;
    r.v1 = cinfo.comp_info[1].v_samp_factor;
  }
  r.jfif = cinfo.saw_JFIF_marker;
  r.density_unit = cinfo.density_unit;
  r.x_density = cinfo.X_density;
  r.y_density = cinfo.Y_density;
  r.progressive = cinfo.progressive_mode;
  for (int i = 0; i < 64; ++i) r.luma.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
  if (cinfo.quant_tbl_ptrs[1] != nullptr)
    for (int i = 0; i < 64; ++i) r.chroma.push_back(cinfo.quant_tbl_ptrs[1]->quantval[i]);
  jpeg_destroy_decompress(&cinfo);
  return r;
}

// The example tables of the JPEG standard (Annex K), natural order.
inline constexpr int kAnnexKLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                             14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                             18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                             49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
inline constexpr int kAnnexKChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                               24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                               99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                               99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A table scaled for a quality as the IJG software does it: 5000 / quality
// percent below 50, 200 − 2 × quality percent from 50 on, rounded, limited
// to 1 … 255 (baseline).
inline std::vector<int> ScaledForQuality(int quality, const int (&table)[64]) {
  const int percent = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  std::vector<int> scaled;
  for (int v : table) scaled.push_back(std::clamp((v * percent + 50) / 100, 1, 255));
  return scaled;
}

// The start-of-frame marker of the file (0xC0 baseline, 0xC1 extended, 0xC2
// progressive, …), found by walking the marker segments; 0 when there is
// none before the first scan.
inline int FrameMarker(const std::vector<uint8_t>& data) {
  size_t at = 2;  // after SOI
  while (at + 4 <= data.size() && data[at] == 0xFF) {
    const int marker = data[at + 1];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
    if (marker == 0xDA) return 0;
    at += 2 + ((size_t{data[at + 2]} << 8) | data[at + 3]);
  }
  return 0;
}

}  // namespace mirelo::testing
