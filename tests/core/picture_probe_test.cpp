// Probing a picture's decoded size from its header: fixtures made here for
// each format's fields, and the public corpora checked against what the
// decoders actually hold (or, for GIF, what the reader reads).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/formats.h"
#include "core/picture_probe.h"
#include "gif/gifimage.h"
#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/byte_writer.h"
#include "platform/picture.h"
#include "platform/stream.h"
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
    out.U8(2);                        // LZW code size
    out.U8(2);
    out.Zeros(2);  // data: one sub-block, not a valid stream (never decoded)
    out.U8(0);
  }
  out.U8(0x3B);
  return bytes;
}

// A GIF of a `width` × `height` screen without colour tables whose frames
// (at 1, 1, with a zero byte after each, as some writers leave) have the
// given sizes and no pixel data.
std::vector<uint8_t> GifOfFrames(int width, int height, const std::vector<std::pair<int, int>>& frames) {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  out.Text("GIF89a");
  out.U16le(static_cast<uint16_t>(width));
  out.U16le(static_cast<uint16_t>(height));
  out.Zeros(3);  // flags, background, aspect
  for (const auto& [w, h] : frames) {
    out.U8(0x2C);
    out.U16le(1);
    out.U16le(1);
    out.U16le(static_cast<uint16_t>(w));
    out.U16le(static_cast<uint16_t>(h));
    out.U8(0);
    out.U8(2);  // LZW code size
    out.U8(0);  // no data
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
      // Frame 0 (4 × 3): its indices, its 8-bit rendering and its mask; the
      // full-screen frame after it is never read.
      {"GIF: screen at 32 bits and frame 0", GifFile(), "gif", 10, 8, 320 + 12 + 12 + 12},
      {"GIF: a frame of width 0 is read at the screen's size", GifOfFrames(300, 200, {{0, 5}}), "gif", 300, 200,
       300 * 200 * 4 + 300 * 200 + 300 * 200 + 40 * 200},
      {"GIF: a screen of 0 × 0 is drawn at frame 0's extent", GifOfFrames(0, 0, {{7, 5}, {900, 900}}), "gif", 8, 6,
       8 * 6 * 4 + 7 * 5 + 8 * 5 + 4 * 5},
      {"GIF: a thousand frames of the screen's size count once",
       GifOfFrames(400, 300, std::vector<std::pair<int, int>>(1000)), "gif", 400, 300,
       400 * 300 * 4 + 400 * 300 + 400 * 300 + 52 * 300},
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

// The probe walks a GIF as the reader does: it counts the frame 0 the
// reader reads up to (a load of one frame, as the converter loads), at the
// size the reader gives it, and the drawing size the whole-image bitmap has.
TEST(PictureProbe, GifFrameZeroAsTheReaderReadsIt) {
  std::vector<std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpora + "/gif"))
    if (entry.path().extension() == ".gif") files.push_back(ReadWholeFile(entry.path().string()));
  // Damage the reader passes over: extension blocks it skips, a zero byte
  // between frames, frames of width 0.
  files.push_back(GifOfFrames(30, 20, {{0, 0}, {5, 5}}));
  const std::vector<uint8_t> damaged_blocks = {0x21, 0xF9, 0x05, 1, 0, 0,    0,    0,    0,    0x21, 0xF9,
                                               0x04, 1,    0,    0, 0, 0x21, 0x77, 0x01, 0x2C, 0x00};
  for (const bool zero_after : {false, true}) {
    std::vector<uint8_t> skipped = GifOfFrames(30, 20, {{6, 4}});
    skipped.insert(skipped.begin() + 13, damaged_blocks.begin(), damaged_blocks.end());
    if (zero_after) skipped.insert(skipped.begin() + 13 + static_cast<long>(damaged_blocks.size()), 0);
    files.push_back(skipped);
  }
  size_t checked = 0;
  for (const std::vector<uint8_t>& bytes : files) {
    TGIFImage image;
    TSpanStream stream(bytes);
    try {
      image.LoadFromStream(stream, 1);
    } catch (const Exception&) {
      continue;  // the conversion fails: what the probe said does not matter
    }
    const std::optional<PictureProbe> probe = ProbePicture(bytes, "gif");
    ASSERT_TRUE(probe.has_value());
    int width = 0;
    int height = 0;
    image.DrawingSize(width, height);
    EXPECT_EQ(probe->width, static_cast<uint64_t>(width));
    EXPECT_EQ(probe->height, static_cast<uint64_t>(height));
    uint64_t frame = 0;
    if (image.Frames().Count() > 0 && !image.Frames().Frame(0).Empty()) {
      const uint64_t w = static_cast<uint64_t>(image.Frames().Frame(0).Width());
      const uint64_t h = static_cast<uint64_t>(image.Frames().Frame(0).Height());
      frame = w * h + (w + 3) / 4 * 4 * h + (w + 31) / 32 * 4 * h;
    }
    EXPECT_EQ(probe->decoded_bytes, probe->width * probe->height * 4 + frame);
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace
}  // namespace mirelo
