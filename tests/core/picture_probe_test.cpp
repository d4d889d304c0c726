// Probing a picture's decoded size from its header: fixtures made here for
// each format's fields, and the public corpora checked against what the
// decoders actually hold (or, for GIF, what giflib reads).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/formats.h"
#include "core/picture_probe.h"
#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/byte_writer.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "tests/gif/giflib_reference.h"
#include "tests/support/jpeg_bytes.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;
using enum TPixelFormat;

std::vector<uint8_t> BmpFile(int width, int height, TPixelFormat format) {
  TBitmap bitmap(width, height, format);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return {stream.Bytes().begin(), stream.Bytes().end()};
}

// A bitmap's headers with the fields a probe reads; no pixels.
std::vector<uint8_t> BmpHeaders(uint32_t header_size, int32_t width, int32_t height, uint16_t bits) {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  out.Text("BM");
  out.U32le(0);  // file size
  out.U32le(0);  // reserved
  out.U32le(14 + header_size);
  out.U32le(header_size);
  if (header_size == 12) {
    out.U16le(static_cast<uint16_t>(width));
    out.U16le(static_cast<uint16_t>(height));
  } else {
    out.U32le(static_cast<uint32_t>(width));
    out.U32le(static_cast<uint32_t>(height));
  }
  out.U16le(1);  // planes
  out.U16le(bits);
  return bytes;
}

std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ByteWriter out(bytes);
  out.U32be(13);
  out.Text("IHDR");
  out.U32be(width);
  out.U32be(height);
  out.U8(depth);
  out.U8(colour_type);
  out.Zeros(3 + 4);  // compression, filter, interlace; CRC (not checked here)
  return bytes;
}

// A GIF of a 10 × 8 screen with a 2-colour global table, a comment, a
// 4 × 3 frame with a 4-colour local table and a full-screen frame.
std::vector<uint8_t> GifFile() {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  out.Text("GIF89a");
  out.U16le(10);
  out.U16le(8);
  out.U8(0x80);  // global table of 2 entries
  out.Zeros(2);  // background, aspect
  out.Zeros(6);  // the table
  out.U8(0x21);
  out.U8(0xFE);  // comment
  out.U8(3);
  out.Text("abc");
  out.U8(0);
  for (const auto& [w, h, flags] : {std::tuple<int, int, uint8_t>{4, 3, 0x81}, {10, 8, 0x00}}) {
    out.U8(0x2C);
    out.Zeros(4);  // left, top
    out.U16le(static_cast<uint16_t>(w));
    out.U16le(static_cast<uint16_t>(h));
    out.U8(flags);
    if (flags & 0x80) out.Zeros(12);  // local table of 4 entries
    out.U8(2);                         // LZW code size
    out.U8(2);
    out.Zeros(2);  // data: one sub-block, not a valid stream (never decoded)
    out.U8(0);
  }
  out.U8(0x3B);
  return bytes;
}

std::vector<uint8_t> JpegFile(int width, int height, bool grayscale) {
  TBitmap bitmap(width, height, pf24bit);
  return testing::EncodeJpeg(bitmap, grayscale);
}

TEST(PictureProbe, ReadsEachFormatsHeader) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* extension;
    uint64_t width, height, decoded;
  };
  const Case cases[] = {
      {"1-bit bitmap", BmpFile(13, 5, pf1bit), "bmp", 13, 5, 4 * 5},
      {"4-bit bitmap", BmpFile(13, 5, pf4bit), "bmp", 13, 5, 8 * 5},
      {"8-bit bitmap", BmpFile(13, 5, pf8bit), "bmp", 13, 5, 16 * 5},
      {"24-bit bitmap", BmpFile(13, 5, pf24bit), "bmp", 13, 5, 40 * 5},
      {"32-bit bitmap", BmpFile(13, 5, pf32bit), "bmp", 13, 5, 52 * 5},
      {"OS/2 core header", BmpHeaders(12, 300, 2, 8), "bmp", 300, 2, 300 * 2},
      {"rows top-down", BmpHeaders(40, 3, -7, 24), "bmp", 3, 7, 12 * 7},
      {"2 bits kept as 4", BmpHeaders(40, 9, 2, 2), "bmp", 9, 2, 8 * 2},
      {"16 bits, at most 24 kept", BmpHeaders(124, 9, 2, 16), "bmp", 9, 2, 28 * 2},
      {"no pixels", BmpHeaders(40, 0, 10, 24), "bmp", 0, 10, 0},
      {"grey PNG", PngHeader(100, 20, 8, 0), "png", 100, 20, 100 * 20},
      {"2-bit palette PNG kept as 4", PngHeader(100, 20, 2, 3), "png", 100, 20, 52 * 20},
      {"RGB PNG", PngHeader(100, 20, 8, 2), "png", 100, 20, 300 * 20},
      {"RGBA PNG: alpha plane", PngHeader(100, 20, 8, 6), "png", 100, 20, 300 * 20 + 2000},
      {"16-bit grey+alpha PNG: low bytes", PngHeader(100, 20, 16, 4), "png", 100, 20, 2 * 100 * 20 + 2000},
      {"largest PNG saturates", PngHeader(0xFFFFFFFF, 0xFFFFFFFF, 16, 6), "png", 0xFFFFFFFF, 0xFFFFFFFF, UINT64_MAX},
      {"colour JPEG", JpegFile(33, 17, false), "jpg", 33, 17, 100 * 17},
      {"grey JPEG", JpegFile(33, 17, true), "jpeg", 33, 17, 36 * 17},
      {"GIF: screen at 32 bits and every frame", GifFile(), "gif", 10, 8, 320 + 12 + 80},
  };
  for (const Case& c : cases) {
    const std::optional<PictureProbe> probe = ProbePicture(c.file, c.extension);
    ASSERT_TRUE(probe.has_value()) << c.what;
    EXPECT_EQ(probe->width, c.width) << c.what;
    EXPECT_EQ(probe->height, c.height) << c.what;
    EXPECT_EQ(probe->decoded_bytes, c.decoded) << c.what;
  }
}

TEST(PictureProbe, ShortOrForeignHeadersGiveNothing) {
  const std::vector<uint8_t> jpeg = JpegFile(33, 17, false);
  size_t frame_header = 0;  // SOF0, made by our own encoder after the tables
  while (!(jpeg[frame_header] == 0xFF && jpeg[frame_header + 1] == 0xC0)) ++frame_header;
  struct Case {
    std::vector<uint8_t> file;
    const char* extension;
    size_t size_fields_end;
  };
  const Case cases[] = {{BmpFile(13, 5, pf8bit), "bmp", 14 + 16},  // up to the bits per pixel
                        {PngHeader(100, 20, 8, 2), "png", 8 + 8 + 10},
                        {jpeg, "jpg", frame_header + 10}};
  for (const Case& c : cases) {
    // The probe reads within every prefix (sanitizer builds check it) and
    // finds nothing before the size fields are complete.
    for (size_t n = 0; n < c.size_fields_end; ++n)
      EXPECT_FALSE(ProbePicture(std::span(c.file).first(n), c.extension).has_value()) << c.extension << " " << n;
    EXPECT_TRUE(ProbePicture(c.file, c.extension).has_value()) << c.extension;
  }
  // A GIF cut anywhere still gives its screen once that is there.
  const std::vector<uint8_t> gif = GifFile();
  for (size_t n = 0; n <= gif.size(); ++n)
    EXPECT_EQ(ProbePicture(std::span(gif).first(n), "gif").has_value(), n >= 13 + 6) << n;
  EXPECT_FALSE(ProbePicture(PngHeader(1, 1, 8, 2), "bmp").has_value());
  EXPECT_FALSE(ProbePicture(BmpFile(1, 1, pf8bit), "tif").has_value());
}

const std::string kCorpora = MIRELO_CORPORA;

std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (FileExtension(entry.path().string()) == extension) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// What the decoders hold is never more than the probe said.
TEST(PictureProbe, NeverBelowWhatTheDecodersHoldForTheCorpora) {
  RegisterImageFormats();
  std::vector<std::string> files;
  for (const char* folder : {"/bmpsuite/g", "/bmpsuite/q"})
    for (const std::string& file : FilesIn(kCorpora + folder, "bmp")) files.push_back(file);
  for (const std::string& file : FilesIn(kCorpora + "/jpeg", "jpg")) files.push_back(file);
  size_t checked = 0;
  for (const std::string& file : files) {
    TPicture picture;
    try {
      picture.LoadFromFile(file);
    } catch (const Exception&) {
      continue;  // damaged or unsupported: the decoder's own error
    }
    const std::optional<PictureProbe> probe = ProbePicture(ReadWholeFile(file), FileExtension(file));
    ASSERT_TRUE(probe.has_value()) << file;
    TBitmap bitmap;
    bitmap.Assign(picture.Graphic());
    EXPECT_EQ(probe->width, static_cast<uint64_t>(bitmap.Width())) << file;
    EXPECT_EQ(probe->height, static_cast<uint64_t>(bitmap.Height())) << file;
    EXPECT_GE(probe->decoded_bytes, bitmap.Image().ByteSize()) << file;
    ++checked;
  }
  EXPECT_GT(checked, 60u);
  UnregisterImageFormats();
}

TEST(PictureProbe, PngSuiteDimensionsAsTheReaderSeesThem) {
  RegisterImageFormats();
  size_t checked = 0;
  for (const std::string& file : FilesIn(kCorpora + "/pngsuite", "png")) {
    TPicture picture;
    try {
      picture.LoadFromFile(file);
    } catch (const Exception&) {
      continue;
    }
    const std::optional<PictureProbe> probe = ProbePicture(ReadWholeFile(file), "png");
    ASSERT_TRUE(probe.has_value()) << file;
    EXPECT_EQ(probe->width, static_cast<uint64_t>(picture.Width())) << file;
    EXPECT_EQ(probe->height, static_cast<uint64_t>(picture.Height())) << file;
    EXPECT_GE(probe->decoded_bytes, probe->width * probe->height / 8) << file;
    ++checked;
  }
  EXPECT_GT(checked, 100u);
  UnregisterImageFormats();
}

TEST(PictureProbe, GifScreensAndFramesAsGiflibReadsThem) {
  size_t checked = 0;
  for (const std::string& file : FilesIn(kCorpora + "/gif/pillow", "gif")) {
    const std::vector<uint8_t> bytes = ReadWholeFile(file);
    const testing::ReferenceGif reference = testing::DecodeWithGiflib(bytes);
    if (!reference.ok) continue;
    uint64_t frames = 0;
    for (const testing::ReferenceFrame& frame : reference.frames)
      frames += static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height);
    const std::optional<PictureProbe> probe = ProbePicture(bytes, "gif");
    ASSERT_TRUE(probe.has_value()) << file;
    EXPECT_EQ(probe->width, static_cast<uint64_t>(reference.screen_width)) << file;
    EXPECT_EQ(probe->height, static_cast<uint64_t>(reference.screen_height)) << file;
    EXPECT_EQ(probe->decoded_bytes, probe->width * probe->height * 4 + frames) << file;
    ++checked;
  }
  EXPECT_GT(checked, 10u);
}

}  // namespace
}  // namespace mirelo
