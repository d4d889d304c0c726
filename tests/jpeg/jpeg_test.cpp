// JPEG writing and reading through libjpeg.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "bmp/bmp_registration.h"
#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/display.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "tests/support/ink_jpeg.h"
#include "tests/support/jpeg_bytes.h"
#include "tests/support/jpeg_reference.h"

namespace mirelo {
namespace {

using enum TPixelFormat;

// Puts the JPEG image class through its paces from both sides. The writer tests fill a bitmap with
// repeatable noise, encode it and then look at markers, parsed header fields, quantisation tables
// or the complete bytes, which are also compared with libjpeg driven directly. The reader tests
// load sample files or bytes built on the spot and check size, pixel format, row padding, colours
// and the way failures surface. Tests that register picture formats or set the screen depth change
// state shared by the process, so they unregister the formats or set the depth to 32 at their end.
const std::string kJpegs = std::string(MIRELO_CORPORA) + "/jpeg/";

using testing::EncodeJpeg;

// Writes three bytes per pixel, so the bitmap must be 24-bit; the padding after them is left
// alone. The generator's sequence is fixed by the standard, so one seed gives the same picture on
// each run and two encodings of it can be compared byte for byte.
void FillNoise(TBitmap& bitmap, unsigned seed) {
  std::mt19937 random(seed);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (size_t i = 0; i < static_cast<size_t>(bitmap.Width()) * 3; ++i) row[i] = static_cast<uint8_t>(random());
  }
}

using testing::FrameMarker;
using testing::kAnnexKChrominance;
using testing::kAnnexKLuminance;
using testing::ReadJpegHeader;
using testing::ScaledForQuality;

// Looks for the pair 0xFF, marker anywhere in the data without walking the segments. Compressed
// data cannot fake a hit, because JPEG follows a literal 0xFF there with 0x00.
bool HasMarker(const std::vector<uint8_t>& data, uint8_t marker) {
  // Written as i + 1 < size, not i < size - 1, which would wrap round to a huge bound for empty
  // data.
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == 0xFF && data[i + 1] == marker) return true;
  return false;
}

TEST(JpegWriter, ColourFilesUseBaselineQuality90AndDefaultSampling) {
  // Neither side is a multiple of 16, the block size that 2x2 sampling works in, so the right and
  // bottom edges need partly filled blocks.
  TBitmap bitmap(37, 21, pf24bit);
  FillNoise(bitmap, 1);
  const std::vector<uint8_t> data = EncodeJpeg(bitmap, false);
  EXPECT_TRUE(HasMarker(data, 0xC0));   // baseline sequential frame
  EXPECT_FALSE(HasMarker(data, 0xC2));  // not progressive
  EXPECT_FALSE(HasMarker(data, 0xDD));  // no restart interval
  const testing::JpegHeader r = ReadJpegHeader(data);
  EXPECT_EQ(r.components, 3);
  // Luma at 2x2 against chroma at 1x1 means that each chroma sample covers four pixels, halving
  // colour detail in both directions.
  EXPECT_EQ(r.h0, 2);
  EXPECT_EQ(r.v0, 2);
  EXPECT_EQ(r.h1, 1);
  EXPECT_EQ(r.v1, 1);
  EXPECT_TRUE(r.jfif);
  // Unit 0 makes the two densities a mere aspect ratio, so 1 and 1 say square pixels and claim no
  // physical size.
  EXPECT_EQ(r.density_unit, 0);
  EXPECT_EQ(r.x_density, 1);
  EXPECT_EQ(r.y_density, 1);
  EXPECT_EQ(r.luma, ScaledForQuality(90, kAnnexKLuminance));
  EXPECT_EQ(r.chroma, ScaledForQuality(90, kAnnexKChrominance));
}

TEST(JpegWriter, GrayscaleGivesOneComponent) {
  TBitmap bitmap(8, 8, pf24bit);
  FillNoise(bitmap, 2);
  // The bitmap stays 24-bit and coloured; the flag alone has to reduce the file to its luma
  // component.
  const testing::JpegHeader r = ReadJpegHeader(EncodeJpeg(bitmap, true));
  EXPECT_EQ(r.components, 1);
  EXPECT_EQ(r.luma, ScaledForQuality(90, kAnnexKLuminance));
}

TEST(JpegWriter, QualityScalesTheStandardTablesAndProgressiveWritesSof2) {
  TBitmap bitmap(29, 17, pf24bit);
  FillNoise(bitmap, 5);
  struct Case {
    int quality;
    bool grayscale;
    bool progressive;
  };
  // libjpeg turns quality into a percentage applied to the standard tables: 25 gives 5000 / 25 =
  // 200 percent, 50 gives 100, 75 gives 200 - 2 * 75 = 50, and 100 gives 0, where entries are
  // lifted to 1. The cases therefore reach both formulas and both ends of the range, mixed with
  // the grey and progressive settings.
  const Case cases[] = {{1, false, false}, {25, false, true}, {50, true, false},  {75, false, false},
                        {90, true, true},  {99, false, true}, {100, false, false}};
  for (const Case& c : cases) {
    TJPEGImage jpeg;
    // The settings go in before the bitmap is assigned, so the checks below also require that
    // assigning a bitmap leaves them as they are.
    jpeg.SetCompressionQuality(c.quality);
    jpeg.SetGrayscale(c.grayscale);
    jpeg.SetProgressiveEncoding(c.progressive);
    jpeg.Assign(&bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    const std::vector<uint8_t> data(stream.Bytes().begin(), stream.Bytes().end());
    const testing::JpegHeader r = ReadJpegHeader(data);
    EXPECT_EQ(r.luma, ScaledForQuality(c.quality, kAnnexKLuminance)) << c.quality;
    // A grey file has no use for a chroma table, so the parsed header must hold an empty list
    // there.
    EXPECT_EQ(r.chroma, c.grayscale ? std::vector<int>{} : ScaledForQuality(c.quality, kAnnexKChrominance))
        << c.quality;
    EXPECT_EQ(r.components, c.grayscale ? 1 : 3) << c.quality;
    EXPECT_EQ(r.progressive, c.progressive) << c.quality;
    // 0xC2 opens a progressive frame and 0xC0 a baseline one; the marker is read separately from
    // the header's progressive flag.
    EXPECT_EQ(FrameMarker(data), c.progressive ? 0xC2 : 0xC0) << c.quality;
    // The settings travel with a copy.
    TJPEGImage copy;
    copy.Assign(&jpeg);
    EXPECT_EQ(copy.ProgressiveEncoding(), c.progressive);
    EXPECT_EQ(copy.CompressionQuality(), c.quality);
  }
}

// The reference road: red-green-blue rows handed to libjpeg with the same
// settings. Our writer passes the bitmap's blue-green-red rows unchanged and
// must produce the same bytes.
std::vector<uint8_t> ReferenceEncode(const TBitmap& bitmap, bool grayscale) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  // A null buffer with size 0 makes jpeg_mem_dest allocate the memory itself and enlarge it as
  // needed; the caller has to free the result.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. Quality and grey output follow,
  // because this call would overwrite them.
  jpeg_set_defaults(&cinfo);
  // TRUE caps table entries at 255, the limit for baseline files.
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> rgb(static_cast<size_t>(bitmap.Width()) * 3);
  // jpeg_write_scanlines advances next_scanline, so the loop ends after the last row without a
  // counter of its own.
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* bgr = bitmap.ScanLine(static_cast<int>(cinfo.next_scanline));
    // Swaps the outer two bytes of each pixel: a stored 10, 20, 30 (blue, green, red) is handed
    // over as 30, 20, 10.
    for (size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = bgr[i + 2];
      rgb[i + 1] = bgr[i + 1];
      rgb[i + 2] = bgr[i];
    }
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing flushes the last bytes and stores the final address and length in buffer and size,
  // so neither may be used earlier.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor does not release the output buffer; it is copied first and then
  // freed with the matching C call.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TEST(JpegWriter, SameBytesAsRedGreenBlueInput) {
  // The larger picture's file is several times the writer's output buffer.
  for (const auto& [width, height] : {std::pair{123, 77}, std::pair{700, 500}}) {
    for (bool grayscale : {false, true}) {
      TBitmap bitmap(width, height, pf24bit);
      FillNoise(bitmap, 3);
      // Equality of all bytes covers tables, sampling, entropy coding and colour conversion at
      // once; exchanged red and blue would show here at once on noise.
      EXPECT_EQ(EncodeJpeg(bitmap, grayscale), ReferenceEncode(bitmap, grayscale)) << width << " " << grayscale;
    }
  }
}

// Takes `room` bytes, then takes no more or throws.
class FillingStream : public TStream {
 public:
  FillingStream(size_t room, bool throws) : room_(room), throws_(throws) {}
  size_t Read(void*, size_t) override { return 0; }
  // Accepts what still fits and reports that count. With room for 1000 and a first write of 4096,
  // it keeps 1000 and returns 1000; the next write returns 0 or throws.
  size_t Write(const void* buffer, size_t count) override {
    // Throws only once the room is used up, so the bytes accepted before the failure can still be
    // compared.
    if (room_ == 0 && throws_) throw EOutOfMemory(texts::kOutOfMemory);
    const size_t taken = std::min(count, room_);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    written_.insert(written_.end(), bytes, bytes + taken);
    room_ -= taken;
    return taken;
  }
  // Ignores the requested move and reports the number of bytes taken so far, as the stream can
  // only grow at its end.
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(written_.size()); }
  const std::vector<uint8_t>& Written() const { return written_; }

 private:
  size_t room_;
  bool throws_;
  std::vector<uint8_t> written_;
};

// The bytes go to the stream while libjpeg compresses; a stream that stops
// taking them ends the save with the stream's failure, raised in our frames.
TEST(JpegWriter, AStreamThatFailsPartwayEndsTheSaveWithItsFailure) {
  TBitmap bitmap(700, 500, pf24bit);
  FillNoise(bitmap, 5);
  const std::vector<uint8_t> whole = EncodeJpeg(bitmap);
  // The largest room below must be smaller than the file, otherwise that stream would never run
  // full and no error would come.
  ASSERT_GT(whole.size(), 300000u);
  for (const size_t room : {size_t{0}, size_t{1000}, size_t{300000}}) {
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    FillingStream short_write(room, false);
    // A stream that merely takes too little raises nothing itself, so the save has to notice the
    // short count and turn it into EWriteError.
    EXPECT_THROW(jpeg.SaveToStream(short_write), EWriteError) << room;
    // What arrived before the failure must be an exact prefix of the normal file, with nothing
    // skipped or repeated.
    EXPECT_EQ(short_write.Written(), std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(room)));
    FillingStream throwing(room, true);
    // The stream's own exception type must reach the caller, not an EWriteError or EJPEG in its
    // place.
    EXPECT_THROW(jpeg.SaveToStream(throwing), EOutOfMemory) << room;
    // The image is as it was: a stream that takes everything gets the file.
    TMemoryStream all;
    jpeg.SaveToStream(all);
    EXPECT_EQ(std::vector<uint8_t>(all.Bytes().begin(), all.Bytes().end()), whole);
  }
}

TEST(JpegWriter, EveryFormatIsExpandedToItsColours) {
  TBitmap base(19, 9, pf24bit);
  FillNoise(base, 4);
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf32bit, pfDevice}) {
    TBitmap source;
    source.Assign(&base);
    // The conversion may lose colours, so the twin is made from the converted bitmap and not from
    // base. Both encodings then start from the same reduced colours and must match exactly.
    source.SetPixelFormat(format);
    TBitmap twin;
    twin.Assign(&source);
    twin.SetPixelFormat(pf24bit);
    EXPECT_EQ(EncodeJpeg(source, false), EncodeJpeg(twin, false)) << static_cast<int>(format);
  }
}

TEST(JpegWriter, NoPixelsNoBytes) {
  // One zero side is enough to leave no pixels; the result is an empty file, not an exception.
  TBitmap bitmap(0, 5, pf24bit);
  EXPECT_TRUE(EncodeJpeg(bitmap, false).empty());
}

TEST(JpegReader, ColourFilesBecome24BitAndGreyFiles8BitWithAtMost236Colours) {
  struct Case {
    const char* file;
    TPixelFormat format;
  };
  const Case cases[] = {{"testorig.jpg", pf24bit},
                        {"testimgint.jpg", pf24bit},
                        {"testimgp.jpg", pf24bit},
                        {"testimgari.jpg", pf24bit},
                        {"testimggray.jpg", pf8bit}};
  for (const Case& c : cases) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(kJpegs + c.file);
    // Stops the test here on null, since the lines below dereference the bitmap.
    ASSERT_NE(jpeg.Bitmap(), nullptr);
    EXPECT_EQ(jpeg.Width(), 227) << c.file;
    EXPECT_EQ(jpeg.Height(), 149) << c.file;
    EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), c.format) << c.file;
    if (c.format == pf8bit) {
      EXPECT_LE(jpeg.Bitmap()->ColorTable().size(), 236u);
      // The lower bound catches a palette far coarser than the picture needs, which the upper
      // bound alone would let through.
      EXPECT_GT(jpeg.Bitmap()->ColorTable().size(), 200u);
    }
  }
}

// Rows of 227 pixels leave padding at the end of every row; a bitmap file
// saved from the picture carries it, so it must be zeros, not whatever the
// memory held before (the same file would then save differently each time).
TEST(JpegReader, RowPaddingIsZero) {
  for (const char* file : {"testorig.jpg", "testimggray.jpg"}) {
    SCOPED_TRACE(file);
    TJPEGImage probe;
    probe.LoadFromFile(kJpegs + file);
    const size_t stride = probe.Bitmap()->RowStride();
    // A 24-bit row uses 3 * 227 = 681 bytes and an 8-bit row 227. With rows aligned to four bytes
    // the strides are 684 and 228, leaving three bytes and one byte of padding.
    const size_t used = static_cast<size_t>(BitsPerPixel(probe.Bitmap()->PixelFormat()) / 8 * 227);
    // Without padding the inner loop below would check nothing and the test would pass emptily.
    ASSERT_LT(used, stride);
    // Memory of the picture's size left dirty, for the decoder to get next.
    void* dirty = std::malloc(stride * 149);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, stride * 149);
    std::free(dirty);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(kJpegs + file);
    for (int y = 0; y < 149; ++y) {
      const uint8_t* row = std::as_const(*jpeg.Bitmap()).ScanLine(y);
      for (size_t i = used; i < stride; ++i) ASSERT_EQ(row[i], 0) << "row " << y;
    }
  }
}

TEST(JpegReader, DecodedPixelsAreCloseToTheSourcePicture) {
  // testorig.ppm is the picture testorig.jpg was made from.
  const std::vector<uint8_t> ppm = ReadWholeFile(kJpegs + "testorig.ppm");
  const std::string header(ppm.begin(), ppm.begin() + 15);
  // The header is 3 + 8 + 4 = 15 bytes long. Checking it exactly justifies the fixed offset and
  // the size used below.
  ASSERT_EQ(header.rfind("P6\n227 149\n255\n", 0), 0u);
  TJPEGImage jpeg;
  jpeg.LoadFromFile(kJpegs + "testorig.jpg");
  double total = 0;
  for (int y = 0; y < 149; ++y)
    for (int x = 0; x < 227; ++x) {
      // PPM stores rows from the top, three bytes per pixel in red, green, blue order; pixel (0,
      // 1) starts at 15 + 227 * 3 = 696.
      const uint8_t* p = ppm.data() + 15 + (static_cast<size_t>(y) * 227 + x) * 3;
      const TColor c = jpeg.Bitmap()->GetPixel(x, y);
      total += std::abs(GetRValue(c) - p[0]) + std::abs(GetGValue(c) - p[1]) + std::abs(GetBValue(c) - p[2]);
    }
  // JPEG is lossy, so the mean difference per channel is bounded instead of asking for equal
  // pixels.
  EXPECT_LT(total / (227.0 * 149 * 3), 4.0);
}

// Pictures from print workflows carry four inks. libjpeg reads them as
// CMYK (YCCK turned back into CMYK); each must come out as the light the
// inks leave, whether Adobe's marker says they are stored inverted or not,
// also on a palette display, where libjpeg cannot quantise them.
TEST(JpegReader, InkPicturesBecomeTheLightTheyLeave) {
  using testing::InkFile;
  const std::vector<testing::Inks> stripes = testing::SampleInks();
  const std::pair<InkFile, const char*> kinds[] = {
      {InkFile::kAdobeCmyk, "Adobe CMYK"}, {InkFile::kAdobeYcck, "Adobe YCCK"}, {InkFile::kPlainCmyk, "plain CMYK"}};
  for (const int screen_bits : {32, 8}) {
    SetScreenBitsPerPixelForTesting(screen_bits);
    for (const auto& [kind, name] : kinds) {
      SCOPED_TRACE(std::string(name) + ", display of " + std::to_string(screen_bits) + " bits");
      const std::vector<uint8_t> file = testing::EncodeInkJpeg(stripes, kind);
      TJPEGImage jpeg;
      TSpanStream stream(file);
      jpeg.LoadFromStream(stream);
      ASSERT_NE(jpeg.Bitmap(), nullptr);
      ASSERT_EQ(jpeg.Width(), static_cast<int>(stripes.size()) * 16);
      EXPECT_EQ(jpeg.Bitmap()->PixelFormat(), pf24bit);
      for (size_t i = 0; i < stripes.size(); ++i) {
        const std::array<int, 3> want = testing::LightOf(stripes[i]);
        // Each stripe is 16 pixels wide and is sampled in its middle, away from borders where
        // neighbouring colours can blend: stripe 2 is read at x = 40.
        const TColor got = jpeg.Bitmap()->GetPixel(static_cast<int>(i) * 16 + 8, 8);
        EXPECT_NEAR(GetRValue(got), want[0], 3) << "stripe " << i;
        EXPECT_NEAR(GetGValue(got), want[1], 3) << "stripe " << i;
        EXPECT_NEAR(GetBValue(got), want[2], 3) << "stripe " << i;
      }
    }
  }
  // The depth outlives this test, so the palette setting of the last round must not reach later
  // ones.
  SetScreenBitsPerPixelForTesting(32);
}

TEST(JpegReader, DamagedFilesRaiseTheLibjpegCodeAndKeepThePane) {
  // The picture finds its graphic class through the registered formats, so they must be there
  // before the first load.
  RegisterBmpFormat();
  RegisterJpegFormats();
  TPicture pane;
  pane.LoadFromFile(kJpegs + "testorig.jpg");
  // Kept to compare identity: after the failed load the pane must hold this same object, not a
  // reloaded or empty one.
  TGraphic* before = pane.Graphic();

  const std::string path = ::testing::TempDir() + "/damaged.jpg";
  // The segment length 3 counts its own two bytes, leaving a single byte for a frame header that
  // needs many more.
  std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x03, 0x01, 0x02};  // SOI, truncated SOF
  {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), bytes.size());
    stream.SaveToFile(path);
  }
  try {
    pane.LoadFromFile(path);
    ADD_FAILURE();
  } catch (const EJPEG& e) {
    EXPECT_NE(e.Code(), 0);
    // The text is built from the code the exception carries, so the test ties message and code
    // together without fixing a particular number.
    EXPECT_EQ(e.Message(), "JPEG エラー #" + std::to_string(e.Code()));
  }
  EXPECT_EQ(pane.Graphic(), before);

  // Not a JPEG at all.
  TJPEGImage jpeg;
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  TSpanStream stream(text);
  EXPECT_THROW(jpeg.LoadFromStream(stream), EJPEG);
  UnregisterJpegFormats();
  UnregisterBmpFormat();
}

TEST(JpegReader, DataThatEndsEarlyStillGivesAPictureButIsMarked) {
  TBitmap noise(64, 48, pf24bit);
  FillNoise(noise, 7);
  const std::vector<uint8_t> made = EncodeJpeg(noise, false);
  struct Case {
    const char* name;
    std::vector<uint8_t> whole;
    int width, height;
  };
  const Case cases[] = {{"made in the test", made, 64, 48},
                        {"testorig.jpg", ReadWholeFile(kJpegs + "testorig.jpg"), 227, 149},
                        {"progressive testimgp.jpg", ReadWholeFile(kJpegs + "testimgp.jpg"), 227, 149}};
  for (const Case& c : cases) {
    TJPEGImage whole;
    TSpanStream all(c.whole);
    whole.LoadFromStream(all);
    // The complete file must stay unmarked, or the checks on the cut ones would prove nothing.
    EXPECT_FALSE(whole.EndedEarly()) << c.name;
    // Cut halfway through (inside the scans, not in a table between them),
    // and just before the end-of-image marker.
    for (size_t keep : {c.whole.size() / 2, c.whole.size() - 2}) {
      TJPEGImage cut;
      // The span covers only the first bytes of c.whole and copies none, so c.whole has to outlive
      // the stream.
      TSpanStream part(std::span<const uint8_t>(c.whole.data(), keep));
      cut.LoadFromStream(part);
      EXPECT_TRUE(cut.EndedEarly()) << c.name << " cut at " << keep;
      EXPECT_EQ(cut.Width(), c.width) << c.name;
      EXPECT_EQ(cut.Height(), c.height) << c.name;
      TJPEGImage copy;
      copy.Assign(&cut);
      EXPECT_TRUE(copy.EndedEarly()) << c.name;
      // The mark belongs to the loaded data: it travels with a copy of the image, and assigning a
      // plain bitmap clears it.
      copy.Assign(&noise);
      EXPECT_FALSE(copy.EndedEarly()) << c.name;
    }
  }
}

TEST(JpegReader, HugePicturesFromTinyFilesFailWithoutTakingGigabytes) {
  // Found by fuzzing: a 300-byte progressive file claiming 63233 × 38371
  // pixels made libjpeg allocate 7 GB of coefficient buffers, and a 238-byte
  // arithmetic-coded one claiming 65294 × 17123 pixels took 20 seconds to
  // decode into 3 GB.
  for (const char* name : {"jpeg-progressive-huge-coefficients.jpg", "jpeg-arithmetic-huge-picture.jpg"}) {
    TJPEGImage jpeg;
    EXPECT_THROW(jpeg.LoadFromFile(std::string(MIRELO_FUZZ_REGRESSIONS) + "/jpeg_fuzzer/" + name), EOutOfMemory)
        << name;
    // The load must fail before a bitmap is attached, so the fresh image stays without one.
    EXPECT_EQ(jpeg.Bitmap(), nullptr);
  }
}

TEST(JpegReader, ExtensionsInAnyCaseLoadWithTheJpegClass) {
  RegisterBmpFormat();
  RegisterJpegFormats();
  for (const char* name : {"photo.JPG", "photo.jpeg", "photo.jpg"}) {
    // The entry belongs to the registry, so its fields are read before the formats are
    // unregistered.
    const TFileFormat* format = PictureFileFormats().Find(FileExtension(name));
    ASSERT_NE(format, nullptr) << name;
    EXPECT_EQ(format->class_name, "TJPEGImage");
    EXPECT_EQ(format->description, "JPEG イメージファイル");
  }
  UnregisterJpegFormats();
  UnregisterBmpFormat();
}

TEST(JpegImage, AssignsToABitmapAndRoundTrips) {
  // A single flat colour has no detail to lose, so only rounding separates the result from the
  // source, hence the tolerance of 3.
  TBitmap source(16, 16, pf24bit);
  source.Canvas().Brush.color = RGB(200, 40, 60);
  source.Canvas().FillRect(Rect(0, 0, 16, 16));
  const std::vector<uint8_t> data = EncodeJpeg(source, false);
  TJPEGImage jpeg;
  TSpanStream stream(data);
  jpeg.LoadFromStream(stream);
  TBitmap decoded;
  // Goes through the bitmap's own Assign with a JPEG image as source, the opposite direction to
  // jpeg.Assign(&bitmap).
  decoded.Assign(&jpeg);
  EXPECT_EQ(decoded.Width(), 16);
  const TColor c = decoded.GetPixel(8, 8);
  EXPECT_NEAR(GetRValue(c), 200, 3);
  EXPECT_NEAR(GetGValue(c), 40, 3);
  EXPECT_NEAR(GetBValue(c), 60, 3);
}

}  // namespace
}  // namespace mirelo
