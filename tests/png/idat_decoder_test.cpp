// Decoding the image data: pulling across IDAT chunks, inflating, reversing
// the filters, Adam7, and data that ends early or is damaged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "png/pngimage.h"
#include "png/row_layout.h"
#include "png/unfilter.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::Deflate;
using testing::LoadError;
using testing::PngFile;

// Rows of random bytes, each behind the given filter type (or a random one
// of 0 to 4 when `filter` is negative).
std::vector<uint8_t> RandomRows(size_t row_bytes, size_t rows, uint32_t seed, int filter = -1) {
  std::mt19937 random(seed);
  std::vector<uint8_t> out;
  for (size_t r = 0; r < rows; ++r) {
    out.push_back(static_cast<uint8_t>(filter >= 0 ? filter : static_cast<int>(random() % 5)));
    for (size_t i = 0; i < row_bytes; ++i) out.push_back(static_cast<uint8_t>(random()));
  }
  return out;
}

std::vector<uint8_t> PictureBytes(const TPNGObject& png) {
  const TChunkIHDR& header = png.HeaderChunk();
  const uint8_t* bits = header.PictureBits();
  return std::vector<uint8_t>(bits, bits + header.RowStride() * header.Height);
}

TEST(IdatDecoder, RgbPixelWithSubFilter) {
  PngFile file;
  file.Header(1, 1, 8, 2).Rows(std::vector<uint8_t>{1, 10, 20, 30}).End();
  TPNGObject png;
  ASSERT_EQ(LoadError(png, file.bytes), "");
  const uint8_t* pixel = png.HeaderChunk().PictureRow(0);
  EXPECT_EQ(pixel[0], 30);  // blue
  EXPECT_EQ(pixel[1], 20);
  EXPECT_EQ(pixel[2], 10);  // red
}

// However the compressed data is cut into chunks (down to one byte each,
// with empty chunks between), the picture is the same.
TEST(IdatDecoder, ChunkBoundariesDoNotMatter) {
  for (uint8_t interlace : {0, 1}) {
    const std::vector<uint8_t> rows = RandomRows(3 * 7, interlace ? 0 : 5, 1);
    std::vector<uint8_t> raw = rows;
    if (interlace) {
      // Adam7 sub-images of a 7 × 5 RGB image: passes of 1, 1, 2, 2, 4, 3
      // and 7 columns by 1, 1, 1, 2, 1, 3 and 2 rows.
      const size_t passes[][2] = {{1, 1}, {1, 1}, {2, 1}, {2, 2}, {4, 1}, {3, 3}, {7, 2}};
      uint32_t seed = 10;
      for (const auto& p : passes) {
        const std::vector<uint8_t> part = RandomRows(3 * p[0], p[1], seed++);
        raw.insert(raw.end(), part.begin(), part.end());
      }
    }
    const std::vector<uint8_t> compressed = Deflate(raw);
    TPNGObject whole;
    ASSERT_EQ(LoadError(whole, PngFile().Header(7, 5, 8, 2, interlace).ImageData(compressed).End().bytes), "");
    for (size_t piece : {1u, 2u, 7u}) {
      PngFile file;
      file.Header(7, 5, 8, 2, interlace).Chunk("IDAT", {});
      file.ImageData(compressed, piece).Chunk("IDAT", {}).End();
      TPNGObject png;
      ASSERT_EQ(LoadError(png, file.bytes), "") << piece;
      EXPECT_EQ(PictureBytes(png), PictureBytes(whole)) << "interlace " << int(interlace) << ", piece " << piece;
      EXPECT_EQ(png.ChunkSequence().Count(), 3u);
    }
  }
}

TEST(IdatDecoder, UnknownFilterTypeLeavesTheRowAsItIs) {
  PngFile file;
  file.Header(4, 1, 8, 0).Rows(std::vector<uint8_t>{7, 1, 2, 3, 4}).End();
  TPNGObject png;
  ASSERT_EQ(LoadError(png, file.bytes), "");
  const uint8_t* row = png.HeaderChunk().PictureRow(0);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// The filters against their definitions (PNG, Filter types), at every pixel
// size, with rows shorter than one pixel among them.
TEST(IdatDecoder, FilterReversal) {
  std::mt19937 random(5);
  for (size_t step : {1u, 2u, 3u, 4u, 6u, 8u}) {
    for (size_t n : {0u, 1u, 2u, 5u, 17u, 64u}) {
      for (uint8_t filter = 0; filter <= 5; ++filter) {
        std::vector<uint8_t> prev(n), row(n);
        for (auto& b : prev) b = static_cast<uint8_t>(random());
        for (auto& b : row) b = static_cast<uint8_t>(random());
        std::vector<uint8_t> want = row;
        for (size_t i = 0; i < n; ++i) {
          const int a = i >= step ? want[i - step] : 0;
          const int b = prev[i];
          const int c = i >= step ? prev[i - step] : 0;
          int predictor = 0;
          switch (filter) {
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = PaethPredictor(a, b, c); break;
            default: break;
          }
          want[i] = static_cast<uint8_t>(want[i] + predictor);
        }
        UnfilterRow(filter, row.data(), prev.data(), n, step);
        ASSERT_EQ(row, want) << "filter " << int(filter) << ", step " << step << ", " << n << " bytes";
      }
    }
  }
}

TEST(IdatDecoder, GreyPalettes) {
  struct Case {
    uint8_t depth;
    std::vector<uint8_t> levels;  // the colour table, by red
  };
  std::vector<uint8_t> ramp16, ramp256;
  for (int i = 0; i < 16; ++i) ramp16.push_back(static_cast<uint8_t>(i * 17));
  for (int i = 0; i < 256; ++i) ramp256.push_back(static_cast<uint8_t>(i));
  const Case cases[] = {{1, {0, 255}}, {2, ramp16}, {4, ramp16}, {8, ramp256}, {16, ramp256}};
  for (const Case& c : cases) {
    PngFile file;
    file.Header(1, 1, c.depth, 0).Rows(std::vector<uint8_t>{0, 0, 0}).End();
    TPNGObject png;
    ASSERT_EQ(LoadError(png, file.bytes), "") << int(c.depth);
    const TChunkIHDR& header = png.HeaderChunk();
    ASSERT_EQ(header.PictureColors().size(), c.levels.size());
    for (size_t i = 0; i < c.levels.size(); ++i) {
      const TRGBQuad& q = header.PictureColors()[i];
      ASSERT_EQ(q, (TRGBQuad{c.levels[i], c.levels[i], c.levels[i], 0})) << int(c.depth) << " entry " << i;
    }
  }
}

// 2-bit grey samples take the entry of the 16-level palette with their own
// level, and go back out as a 4-bit image of the same levels.
TEST(IdatDecoder, TwoBitGreyIsWidenedToItsLevel) {
  for (uint8_t interlace : {0, 1}) {
    PngFile file;
    // Pixels 0, 1, 2, 3, 3 (2 bits each, most significant first).
    const std::vector<uint8_t> packed{0b00011011, 0b11000000};
    std::vector<uint8_t> rows{0};
    rows.insert(rows.end(), packed.begin(), packed.end());
    if (interlace) {
      // Pass 1 has pixel 0, pass 2 pixel 4, pass 4 pixel 2, pass 6 pixels 1 and 3.
      rows = {0, 0b00000000, 0, 0b11000000, 0, 0b10000000, 0, 0b01110000};
    }
    file.Header(5, 1, 2, 0, interlace).Rows(rows).End();
    TPNGObject png;
    ASSERT_EQ(LoadError(png, file.bytes), "");
    for (int x = 0; x < 5; ++x) {
      const uint8_t level = static_cast<uint8_t>(std::min(x, 3) * 85);
      EXPECT_EQ(png.GetPixel(x, 0), RGB(level, level, level)) << x << ", interlace " << int(interlace);
    }
    const testing::SampleImage saved = testing::ReadSamplesWithLibpng(testing::SaveToBytes(png));
    EXPECT_EQ(saved.color_type, 0);
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(saved.Pixel(x, 0)[0], std::min(x, 3u) * 5) << x;
  }
}

TEST(IdatDecoder, OnePixelAdam7HasOnlyTheFirstPass) {
  PngFile file;
  file.Header(1, 1, 8, 6, 1).Rows(std::vector<uint8_t>{4, 1, 2, 3, 200}).End();
  TPNGObject png;
  ASSERT_EQ(LoadError(png, file.bytes), "");
  EXPECT_EQ(png.GetPixel(0, 0), RGB(1, 2, 3));  // Paeth against zeros: the bytes as they are
  EXPECT_EQ(png.HeaderChunk().AlphaPlane()[0], 200);
}

// The first row of every pass is reconstructed against zeros, not against
// the last row of the pass before.
TEST(IdatDecoder, EveryAdam7PassStartsFromZeros) {
  for (uint8_t filter : {2, 3, 4}) {
    // 8 × 8 grey: the first row of each pass holds bytes of 100 behind the
    // filter, later rows hold 100 unfiltered.
    std::vector<uint8_t> raw;
    std::vector<uint8_t> want(64, 100);
    for (const TAdam7Pass& pass : kAdam7Passes) {
      const uint32_t columns = pass.Columns(8);
      for (uint32_t y = pass.first_row; y < 8; y += pass.row_step) {
        const bool first = y == pass.first_row;
        raw.push_back(first ? filter : 0);
        raw.insert(raw.end(), columns, 100);
        if (!first) continue;
        // Against a row of zeros Up adds nothing, and Average and Paeth
        // take half of or all of the left neighbour.
        uint8_t left = 0;
        for (uint32_t k = 0; k < columns; ++k) {
          const uint8_t predictor = filter == 2 ? 0 : filter == 3 ? left / 2 : left;
          left = static_cast<uint8_t>(100 + predictor);
          want[y * 8 + pass.first_column + k * pass.column_step] = left;
        }
      }
    }
    PngFile file;
    file.Header(8, 8, 8, 0, 1).Rows(raw).End();
    TPNGObject png;
    ASSERT_EQ(LoadError(png, file.bytes), "");
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint8_t v = want[static_cast<size_t>(y * 8 + x)];
        ASSERT_EQ(png.GetPixel(x, y), RGB(v, v, v)) << "filter " << int(filter) << " at " << x << "," << y;
      }
  }
}

// A zlib stream that ends before the image does gives the rows it holds;
// the rest stay as the picture was built (zero).
TEST(IdatDecoder, ShortStreamKeepsTheRowsItHolds) {
  for (uint8_t interlace : {0, 1}) {
    PngFile file;
    const std::vector<uint8_t> rows =
        interlace ? std::vector<uint8_t>{0, 77} : std::vector<uint8_t>{0, 5, 6, 7, 0, 8, 9, 10};
    file.Header(3, 4, 8, 0, interlace).Rows(rows).End();
    TPNGObject png;
    ASSERT_EQ(LoadError(png, file.bytes), "") << int(interlace);
    if (interlace) {
      EXPECT_EQ(png.GetPixel(0, 0), RGB(77, 77, 77));
      EXPECT_EQ(png.GetPixel(1, 0), 0u);
    } else {
      EXPECT_EQ(png.GetPixel(2, 1), RGB(10, 10, 10));
      EXPECT_EQ(png.GetPixel(0, 2), 0u);
      EXPECT_EQ(png.GetPixel(2, 3), 0u);
    }
  }
}

TEST(IdatDecoder, DataThatRunsOutBeforeTheZlibStreamEnds) {
  const std::vector<uint8_t> compressed = Deflate(RandomRows(30, 20, 3, 0));
  const std::span<const uint8_t> half(compressed.data(), compressed.size() / 2);
  // The run is over: the next chunk is not image data.
  TPNGObject png;
  EXPECT_EQ(LoadError(png, PngFile().Header(10, 20, 8, 2).ImageData(half).End().bytes), "EPNGMissingMultipleIDAT");
  EXPECT_EQ(LoadError(png, PngFile().Header(10, 20, 8, 2).ImageData(half).Chunk("tEXt", {'a', 0}).bytes),
            "EPNGMissingMultipleIDAT");
  // The file is over.
  EXPECT_EQ(LoadError(png, PngFile().Header(10, 20, 8, 2).ImageData(half).bytes), "EPngUnexpectedEnd");
}

TEST(IdatDecoder, DamagedStreams) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    const char* description;
  };
  const Case cases[] = {
      {"no zlib header", {1, 2, 3, 4, 5, 6}, "data error (-3)"},
      // A stored block whose length and its complement disagree.
      {"stored block lengths", {0x78, 0x01, 0x01, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5}, "data error (-3)"},
      // A header asking for a preset dictionary (FDICT), which PNG never
      // uses: inflate cannot go on, and must not be asked again and again.
      {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 0x63, 0, 0}, "need dictionary (2)"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = PngFile().Header(10, 20, 8, 2).ImageData(c.data).End().bytes;
    TSpanStream in(file);
    TPNGObject png;
    try {
      png.LoadFromStream(in);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EPNGZLIBError& e) {
      EXPECT_EQ(e.Message(), png_texts::kZLIBError + std::string(c.description)) << c.what;
    }
  }
}

// Whatever follows the zlib stream inside the last chunk needed still counts
// for that chunk's CRC, also beyond the first 65535 bytes.
TEST(IdatDecoder, CrcCoversTheWholeChunk) {
  std::vector<uint8_t> data = Deflate(RandomRows(12, 4, 9, 1));
  data.resize(data.size() + 70000, 0);
  TPNGObject png;
  EXPECT_EQ(LoadError(png, PngFile().Header(4, 4, 8, 2).ImageData(data).End().bytes), "");
  EXPECT_EQ(LoadError(png, PngFile().Header(4, 4, 8, 2).ChunkWithCrc("IDAT", data, 12345).End().bytes),
            "EPngInvalidCRC");

  // A wrong CRC on a later chunk of the run.
  const std::vector<uint8_t> compressed = Deflate(RandomRows(12, 4, 9, 1));
  const std::span<const uint8_t> all(compressed);
  PngFile file;
  file.Header(4, 4, 8, 2).ImageData(all.first(10)).ChunkWithCrc("IDAT", all.subspan(10), 0).End();
  EXPECT_EQ(LoadError(png, file.bytes), "EPngInvalidCRC");
}

}  // namespace
}  // namespace mirelo
