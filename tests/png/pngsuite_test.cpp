// The PngSuite: every valid image decodes to the samples libpng gives for it
// (through the same gamma tables), survives saving and loading again, and
// every corrupt one raises the error of its fault.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/pixel_rows.h"
#include "platform/stream.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::LoadError;
using testing::SampleImage;
using testing::SaveToBytes;

// For a corrupt file `error` names the expected class and the sizes are 0 and go unchecked; for a
// valid one `error` is empty and both sizes are compared.
struct SuiteFile {
  const char* name;
  int width;
  int height;
  const char* error;  // the class raised for a corrupt file
};

// Sizes as the peer tools of CHECKS.md report them; the x* files are the
// corrupt ones.
const SuiteFile kSuite[] = {
    {"PngSuite", 256, 256, ""},
    {"basi0g01", 32, 32, ""},
    {"basi0g02", 32, 32, ""},
    {"basi0g04", 32, 32, ""},
    {"basi0g08", 32, 32, ""},
    {"basi0g16", 32, 32, ""},
    {"basi2c08", 32, 32, ""},
    {"basi2c16", 32, 32, ""},
    {"basi3p01", 32, 32, ""},
    {"basi3p02", 32, 32, ""},
    {"basi3p04", 32, 32, ""},
    {"basi3p08", 32, 32, ""},
    {"basi4a08", 32, 32, ""},
    {"basi4a16", 32, 32, ""},
    {"basi6a08", 32, 32, ""},
    {"basi6a16", 32, 32, ""},
    {"basn0g01", 32, 32, ""},
    {"basn0g02", 32, 32, ""},
    {"basn0g04", 32, 32, ""},
    {"basn0g08", 32, 32, ""},
    {"basn0g16", 32, 32, ""},
    {"basn2c08", 32, 32, ""},
    {"basn2c16", 32, 32, ""},
    {"basn3p01", 32, 32, ""},
    {"basn3p02", 32, 32, ""},
    {"basn3p04", 32, 32, ""},
    {"basn3p08", 32, 32, ""},
    {"basn4a08", 32, 32, ""},
    {"basn4a16", 32, 32, ""},
    {"basn6a08", 32, 32, ""},
    {"basn6a16", 32, 32, ""},
    {"bgai4a08", 32, 32, ""},
    {"bgai4a16", 32, 32, ""},
    {"bgan6a08", 32, 32, ""},
    {"bgan6a16", 32, 32, ""},
    {"bgbn4a08", 32, 32, ""},
    {"bggn4a16", 32, 32, ""},
    {"bgwn6a08", 32, 32, ""},
    {"bgyn6a16", 32, 32, ""},
    {"ccwn2c08", 32, 32, ""},
    {"ccwn3p08", 32, 32, ""},
    {"cdfn2c08", 8, 32, ""},
    {"cdhn2c08", 32, 8, ""},
    {"cdsn2c08", 8, 8, ""},
    {"cdun2c08", 32, 32, ""},
    {"ch1n3p04", 32, 32, ""},
    {"ch2n3p08", 32, 32, ""},
    {"cm0n0g04", 32, 32, ""},
    {"cm7n0g04", 32, 32, ""},
    {"cm9n0g04", 32, 32, ""},
    {"cs3n2c16", 32, 32, ""},
    {"cs3n3p08", 32, 32, ""},
    {"cs5n2c08", 32, 32, ""},
    {"cs5n3p08", 32, 32, ""},
    {"cs8n2c08", 32, 32, ""},
    {"cs8n3p08", 32, 32, ""},
    {"ct0n0g04", 32, 32, ""},
    {"ct1n0g04", 32, 32, ""},
    {"cten0g04", 32, 32, ""},
    {"ctfn0g04", 32, 32, ""},
    {"ctgn0g04", 32, 32, ""},
    {"cthn0g04", 32, 32, ""},
    {"ctjn0g04", 32, 32, ""},
    {"ctzn0g04", 32, 32, ""},
    {"exif2c08", 32, 32, ""},
    {"f00n0g08", 32, 32, ""},
    {"f00n2c08", 32, 32, ""},
    {"f01n0g08", 32, 32, ""},
    {"f01n2c08", 32, 32, ""},
    {"f02n0g08", 32, 32, ""},
    {"f02n2c08", 32, 32, ""},
    {"f03n0g08", 32, 32, ""},
    {"f03n2c08", 32, 32, ""},
    {"f04n0g08", 32, 32, ""},
    {"f04n2c08", 32, 32, ""},
    {"f99n0g04", 32, 32, ""},
    {"g03n0g16", 32, 32, ""},
    {"g03n2c08", 32, 32, ""},
    {"g03n3p04", 32, 32, ""},
    {"g04n0g16", 32, 32, ""},
    {"g04n2c08", 32, 32, ""},
    {"g04n3p04", 32, 32, ""},
    {"g05n0g16", 32, 32, ""},
    {"g05n2c08", 32, 32, ""},
    {"g05n3p04", 32, 32, ""},
    {"g07n0g16", 32, 32, ""},
    {"g07n2c08", 32, 32, ""},
    {"g07n3p04", 32, 32, ""},
    {"g10n0g16", 32, 32, ""},
    {"g10n2c08", 32, 32, ""},
    {"g10n3p04", 32, 32, ""},
    {"g25n0g16", 32, 32, ""},
    {"g25n2c08", 32, 32, ""},
    {"g25n3p04", 32, 32, ""},
    {"oi1n0g16", 32, 32, ""},
    {"oi1n2c16", 32, 32, ""},
    {"oi2n0g16", 32, 32, ""},
    {"oi2n2c16", 32, 32, ""},
    {"oi4n0g16", 32, 32, ""},
    {"oi4n2c16", 32, 32, ""},
    {"oi9n0g16", 32, 32, ""},
    {"oi9n2c16", 32, 32, ""},
    {"pp0n2c16", 32, 32, ""},
    {"pp0n6a08", 32, 32, ""},
    {"ps1n0g08", 32, 32, ""},
    {"ps1n2c16", 32, 32, ""},
    {"ps2n0g08", 32, 32, ""},
    {"ps2n2c16", 32, 32, ""},
    {"s01i3p01", 1, 1, ""},
    {"s01n3p01", 1, 1, ""},
    {"s02i3p01", 2, 2, ""},
    {"s02n3p01", 2, 2, ""},
    {"s03i3p01", 3, 3, ""},
    {"s03n3p01", 3, 3, ""},
    {"s04i3p01", 4, 4, ""},
    {"s04n3p01", 4, 4, ""},
    {"s05i3p02", 5, 5, ""},
    {"s05n3p02", 5, 5, ""},
    {"s06i3p02", 6, 6, ""},
    {"s06n3p02", 6, 6, ""},
    {"s07i3p02", 7, 7, ""},
    {"s07n3p02", 7, 7, ""},
    {"s08i3p02", 8, 8, ""},
    {"s08n3p02", 8, 8, ""},
    {"s09i3p02", 9, 9, ""},
    {"s09n3p02", 9, 9, ""},
    {"s32i3p04", 32, 32, ""},
    {"s32n3p04", 32, 32, ""},
    {"s33i3p04", 33, 33, ""},
    {"s33n3p04", 33, 33, ""},
    {"s34i3p04", 34, 34, ""},
    {"s34n3p04", 34, 34, ""},
    {"s35i3p04", 35, 35, ""},
    {"s35n3p04", 35, 35, ""},
    {"s36i3p04", 36, 36, ""},
    {"s36n3p04", 36, 36, ""},
    {"s37i3p04", 37, 37, ""},
    {"s37n3p04", 37, 37, ""},
    {"s38i3p04", 38, 38, ""},
    {"s38n3p04", 38, 38, ""},
    {"s39i3p04", 39, 39, ""},
    {"s39n3p04", 39, 39, ""},
    {"s40i3p04", 40, 40, ""},
    {"s40n3p04", 40, 40, ""},
    {"tbbn0g04", 32, 32, ""},
    {"tbbn2c16", 32, 32, ""},
    {"tbbn3p08", 32, 32, ""},
    {"tbgn2c16", 32, 32, ""},
    {"tbgn3p08", 32, 32, ""},
    {"tbrn2c08", 32, 32, ""},
    {"tbwn0g16", 32, 32, ""},
    {"tbwn3p08", 32, 32, ""},
    {"tbyn3p08", 32, 32, ""},
    {"tm3n3p02", 32, 32, ""},
    {"tp0n0g08", 32, 32, ""},
    {"tp0n2c08", 32, 32, ""},
    {"tp0n3p08", 32, 32, ""},
    {"tp1n3p08", 32, 32, ""},
    {"xc1n0g08", 0, 0, "EPngInvalidIHDR"},
    {"xc9n2c08", 0, 0, "EPngInvalidIHDR"},
    {"xcrn0g04", 0, 0, "EPNGInvalidFileHeader"},
    {"xcsn0g01", 0, 0, "EPngInvalidCRC"},
    {"xd0n2c08", 0, 0, "EPngInvalidIHDR"},
    {"xd3n2c08", 0, 0, "EPngInvalidIHDR"},
    {"xd9n2c08", 0, 0, "EPngInvalidIHDR"},
    {"xdtn0g01", 0, 0, "EPNGNoImageData"},
    {"xhdn0g08", 0, 0, "EPngInvalidCRC"},
    {"xlfn0g04", 0, 0, "EPNGInvalidFileHeader"},
    {"xs1n0g01", 0, 0, "EPNGInvalidFileHeader"},
    {"xs2n0g01", 0, 0, "EPNGInvalidFileHeader"},
    {"xs4n0g01", 0, 0, "EPNGInvalidFileHeader"},
    {"xs7n0g01", 0, 0, "EPNGInvalidFileHeader"},
    {"z00n2c08", 32, 32, ""},
    {"z03n2c08", 32, 32, ""},
    {"z06n2c08", 32, 32, ""},
    {"z09n2c08", 32, 32, ""},
};

// MIRELO_CORPORA must expand to the path of the folder that holds pngsuite.
std::string SuitePath(const char* name) { return std::string(MIRELO_CORPORA) + "/pngsuite/" + name + ".png"; }

// The levels a gAMA chunk of the file asks for, computed here on their own:
// 255 × (i / 255)^(1 / (gamma × 2.2)), rounded; identity without one.
std::array<uint8_t, 256> GammaLevels(const std::vector<uint8_t>& file) {
  std::array<uint8_t, 256> levels{};
  for (int i = 0; i < 256; ++i) levels[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  for (const testing::FileChunk& chunk : testing::SplitChunks(file)) {
    // A gAMA chunk of another length is passed over, which leaves the identity levels in place.
    if (chunk.type != "gAMA" || chunk.data.size() != 4) continue;
    // The chunk stores gamma times 100000. A value of 100000 gives gamma 1 and the exponent 1 /
    // 2.2, which lifts level 64 to 136; 45455 gives an exponent of almost exactly 1 and leaves the
    // levels as they were.
    const double gamma = LoadU32be(chunk.data.data()) / 100000.0;
    // Zero would lead to a division by zero in the exponent, so it counts as no gamma at all.
    if (gamma == 0) continue;
    for (int i = 0; i < 256; ++i)
      levels[static_cast<size_t>(i)] =
          static_cast<uint8_t>(std::nearbyint(std::pow(i / 255.0, 1 / (gamma * 2.2)) * 255));
  }
  return levels;
}

// Our picture against libpng's samples of the same file, in the form the
// picture holds them: colours through the palette (grey levels and palette
// entries after the gamma levels), RGB through the levels, 16-bit samples
// by their high byte with the low byte in its plane, alpha apart.
void ExpectSameAsLibpng(const TPNGObject& png, const std::vector<uint8_t>& file) {
  // Failed assertions here return from this function only; the calling test goes on with its next
  // step. The first differing sample ends the comparison, which keeps a broken image from printing
  // a message for each pixel.
  const SampleImage ref = testing::ReadSamplesWithLibpng(file);
  // The levels come from the bytes passed in, so a reloaded picture is judged by the gAMA chunk of
  // the saved file, not by that of the original.
  const std::array<uint8_t, 256> dl = GammaLevels(file);
  const TChunkIHDR& header = png.HeaderChunk();
  ASSERT_EQ(ref.width, header.Width);
  ASSERT_EQ(ref.height, header.Height);
  ASSERT_EQ(ref.color_type, header.ColorType);
  const bool wide = ref.bit_depth == 16;
  // The largest sample of the depth: 3 for 2 bits, 15 for 4. It scales grey to 0 … 255, so 2 of 3
  // and 10 of 15 both become 170. With 16 bits it is not used, as `grey` then takes the high byte.
  const unsigned top = (1u << header.BitDepth) - 1;
  // A 16-bit sample 0x1234 splits into 0x12 here and 0x34 in `lo`; samples of 8 bits or fewer pass
  // through unchanged.
  auto hi = [&](uint16_t v) { return static_cast<uint8_t>(wide ? v >> 8 : v); };
  auto lo = [](uint16_t v) { return static_cast<uint8_t>(v); };
  // libpng hands packed grey samples over as they are, 0 … 2^depth − 1.
  auto grey = [&](uint16_t v) { return wide ? hi(v) : static_cast<uint8_t>(v * 255 / top); };
  // Null when the file has no tRNS chunk; palette entries then count as opaque.
  const TChunktRNS* transparency = png.ChunkSequence().FindByClass<TChunktRNS>();
  const int bits = header.PictureInfo.bmiHeader.biBitCount;

  for (uint32_t y = 0; y < ref.height; ++y) {
    const uint8_t* row = header.PictureRow(y);
    // The low-byte plane is stored bottom-up with the picture's row stride: in a 32-row image, row
    // 0 is found at position 31. The alpha plane below runs top-down instead, with exactly Width
    // bytes per row. Mixing up the two orders would compare the wrong rows.
    const uint8_t* low = header.LowBytePlane() != nullptr
                             ? header.LowBytePlane() + static_cast<size_t>(header.Height - 1 - y) * header.RowStride()
                             : nullptr;
    const uint8_t* alpha = header.AlphaPlane() != nullptr ? header.AlphaPlane() + size_t{y} * header.Width : nullptr;
    for (uint32_t x = 0; x < ref.width; ++x) {
      const uint16_t* s = ref.Pixel(x, y);
      const TColor got = png.GetPixel(static_cast<int>(x), static_cast<int>(y));
      TColor want = 0;
      switch (ref.color_type) {
        case 0:
        case 4: {
          // Colour type 4 shares this branch because its first sample is grey too; its second one
          // is alpha, checked further down.
          const uint8_t g = dl[grey(s[0])];
          want = RGB(g, g, g);
          if (wide) {
            // Grey low bytes are expected as the file has them, without the gamma levels, unlike
            // those of RGB below.
            ASSERT_EQ(low[x], lo(s[0])) << "low byte at " << x << "," << y;
          }
          if (ref.color_type == 4) {
            // Alpha does not pass through the gamma levels. Of a 16-bit alpha sample only the high
            // byte is compared.
            ASSERT_EQ(alpha[x], hi(s[1])) << "alpha at " << x << "," << y;
          }
          break;
        }
        case 3: {
          // libpng delivers palette images already expanded to colours, so the samples are used
          // directly rather than as indices.
          want = RGB(dl[s[0]], dl[s[1]], dl[s[2]]);
          // The index is read from our own packed row, because alpha belongs to the palette entry
          // and two entries may share a colour. GetPixel alone could not tell them apart.
          const unsigned index = PackedIndex(row, static_cast<int>(x), bits);
          const uint8_t a = transparency != nullptr ? transparency->AlphaValues[index] : 255;
          // A fourth channel is present only when libpng found transparency; without it our side
          // must give 255 as well.
          ASSERT_EQ(a, ref.channels == 4 ? s[3] : 255) << "palette alpha at " << x << "," << y;
          break;
        }
        default: {
          want = RGB(dl[hi(s[0])], dl[hi(s[1])], dl[hi(s[2])]);
          for (int c = 0; wide && c < 3; ++c)
            ASSERT_EQ(low[3 * x + 2 - static_cast<uint32_t>(c)], dl[lo(s[c])]) << "low byte at " << x << "," << y;
          if (ref.color_type == 6) {
            ASSERT_EQ(alpha[x], hi(s[3])) << "alpha at " << x << "," << y;
          }
        }
      }
      ASSERT_EQ(got, want) << "pixel " << x << "," << y;
    }
  }
}

// The chunks that say something besides the pixels, as text.
std::vector<std::string> Annotations(const TPNGObject& png) {
  // One line per text, time or physical-size chunk, in list order, so a lost, changed or reordered
  // one shows up when two results are compared. Other chunk types are left out.
  std::vector<std::string> out;
  const TPNGList& list = png.ChunkSequence();
  for (size_t i = 0; i < list.Count(); ++i) {
    if (const auto* text = list.ItemAs<TChunktEXt>(i)) {
      // The name is asked of the chunk, not fixed as in the branches below, so a text that came
      // back under another type name would count as a difference.
      out.push_back(std::string(text->ChunkTypeName()) + " " + text->Keyword + "=" + text->Text);
    } else if (const auto* time = list.ItemAs<TChunktIME>(i)) {
      out.push_back("tIME " + std::to_string(time->Year) + "-" + std::to_string(time->Month) + "-" +
                    std::to_string(time->Day) + " " + std::to_string(time->Hour) + ":" + std::to_string(time->Minute) +
                    ":" + std::to_string(time->Second));
    } else if (const auto* phys = list.ItemAs<TChunkpHYs>(i)) {
      // Sizes of 4 and 1 with unit 0 read "pHYs 4 1 0".
      out.push_back("pHYs " + std::to_string(phys->PixelsPerUnitX) + " " + std::to_string(phys->PixelsPerUnitY) + " " +
                    std::to_string(phys->UnitSpecifier));
    }
  }
  return out;
}

// One test per file, so that a failure names its file and hides no other.
class PngSuite : public ::testing::TestWithParam<SuiteFile> {};

TEST_P(PngSuite, DecodesAsLibpngAndSurvivesSaving) {
  const SuiteFile& entry = GetParam();
  const std::vector<uint8_t> file = ReadWholeFile(SuitePath(entry.name));
  TPNGObject png;
  const std::string error = LoadError(png, file);
  // Compared for valid and corrupt files alike: a valid one must give "", and a corrupt one must
  // fail with precisely the listed class, not with just any error.
  ASSERT_EQ(error, entry.error);
  // A corrupt file is done once its error has matched; there is no picture to compare.
  if (!error.empty()) return;
  ASSERT_EQ(png.Width(), entry.width);
  ASSERT_EQ(png.Height(), entry.height);
  ExpectSameAsLibpng(png, file);

  // Saved and loaded again: the same picture, read the same by libpng, and
  // the same annotations.
  const std::vector<uint8_t> saved = SaveToBytes(png);
  // A fresh object, so that nothing left from the first load can stand in for something the saved
  // file lacks.
  TPNGObject again;
  ASSERT_EQ(LoadError(again, saved), "");
  // libpng reads the saved bytes itself, so a mistake shared by our writer and reader does not
  // cancel out.
  ExpectSameAsLibpng(again, saved);
  // The check above ties the reloaded picture only to the saved file. This one ties it to the
  // original, and would catch a file that is consistent in itself but holds different pixels.
  for (int y = 0; y < entry.height; ++y)
    for (int x = 0; x < entry.width; ++x) ASSERT_EQ(again.GetPixel(x, y), png.GetPixel(x, y)) << x << "," << y;
  EXPECT_EQ(Annotations(again), Annotations(png));
  EXPECT_EQ(again.InterlaceKind, png.InterlaceKind);
}

// The file name becomes the last part of the test name, as in
// "Files/PngSuite.DecodesAsLibpngAndSurvivesSaving/basi0g01". googletest wants these names unique
// and made of letters, digits and underscores, so a new table entry must keep to that.
INSTANTIATE_TEST_SUITE_P(Files, PngSuite, ::testing::ValuesIn(kSuite),
                         [](const ::testing::TestParamInfo<SuiteFile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirelo
