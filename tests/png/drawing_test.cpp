// Drawing by kind of transparency, the key colour, conversion to a bitmap,
// the clipboard, pixel access and resizing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/pixel_rows.h"
#include "png/pngimage.h"
#include "tests/png/png_test_support.h"

namespace mirelo {
namespace {

using testing::LoadError;
using testing::PngFile;

constexpr TColor kBackground = RGB(255, 255, 255);

std::unique_ptr<TPNGObject> Loaded(const std::vector<uint8_t>& file) {
  auto png = std::make_unique<TPNGObject>();
  const std::string error = LoadError(*png, file);
  EXPECT_EQ(error, "");
  return png;
}

// A canvas of the given size filled with one colour.
std::unique_ptr<TBitmap> Canvas(int width, int height, TColor fill = kBackground,
                                TPixelFormat format = TPixelFormat::pfDevice) {
  auto bitmap = std::make_unique<TBitmap>(width, height, format);
  bitmap->Canvas().Brush.color = fill;
  bitmap->Canvas().FillRect(Rect(0, 0, width, height));
  return bitmap;
}

uint8_t BlendChannel(unsigned s, unsigned a, unsigned d) {
  return static_cast<uint8_t>((s * a + (255 - a) * d + 255) / 256);
}
TColor Blend(TColor s, unsigned a, TColor d) {
  return RGB(BlendChannel(GetRValue(s), a, GetRValue(d)), BlendChannel(GetGValue(s), a, GetGValue(d)),
             BlendChannel(GetBValue(s), a, GetBValue(d)));
}

// A w × h palette image of four entries (red, lime, blue, black), pixel
// (x, y) = entry (x + y) mod 4, with the given tRNS bytes (none when empty).
std::vector<uint8_t> PaletteFile(uint32_t w, uint32_t h, const std::vector<uint8_t>& alpha) {
  PngFile file;
  file.Header(w, h, 8, 3).Chunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
  if (!alpha.empty()) file.Chunk("tRNS", alpha);
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < h; ++y) {
    rows.push_back(0);
    for (uint32_t x = 0; x < w; ++x) rows.push_back(static_cast<uint8_t>((x + y) % 4));
  }
  return file.Rows(rows).End().bytes;
}
const TColor kEntries[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0)};

TEST(Drawing, BlendOfOneRgbaPixel) {
  PngFile file;
  file.Header(3, 1, 8, 6).Rows(std::vector<uint8_t>{0, 200, 100, 0, 128, 9, 9, 9, 0, 10, 20, 30, 255}).End();
  const auto png = Loaded(file.bytes);
  EXPECT_EQ(png->TransparencyKind(), TTransparencyKind::AlphaBlended);
  EXPECT_TRUE(png->Transparent());
  // Blended in place on a 32-bit canvas and through colours on a 24-bit one.
  for (TPixelFormat format : {TPixelFormat::pfDevice, TPixelFormat::pf24bit}) {
    auto canvas = Canvas(3, 1, kBackground, format);
    png->Draw(canvas->Canvas(), Rect(0, 0, 3, 1));
    EXPECT_EQ(canvas->GetPixel(0, 0), RGB(227, 177, 127));
    EXPECT_EQ(canvas->GetPixel(1, 0), kBackground);      // alpha 0
    EXPECT_EQ(canvas->GetPixel(2, 0), RGB(10, 20, 30));  // alpha 255
  }
}

// Grey with alpha blends the grey level itself: the gamma levels reach
// only the palette, which blending does not use.
TEST(Drawing, GreyWithAlphaBlendsTheGreyLevel) {
  PngFile file;
  file.Header(2, 1, 8, 4).Chunk("gAMA", {0, 0x01, 0x86, 0xA0}).Rows(std::vector<uint8_t>{0, 128, 255, 100, 64}).End();
  const auto png = Loaded(file.bytes);
  auto canvas = Canvas(2, 1, RGB(0, 100, 200));
  png->Draw(canvas->Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(canvas->GetPixel(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(canvas->GetPixel(1, 0), Blend(RGB(100, 100, 100), 64, RGB(0, 100, 200)));
}

TEST(Drawing, ColourKeyAtAnyStretch) {
  // 4 × 3 RGB; the key (10, 20, 30) at a few pixels.
  const TColor key = RGB(10, 20, 30);
  std::vector<uint8_t> rows;
  std::vector<TColor> colours;
  for (uint32_t y = 0; y < 3; ++y) {
    rows.push_back(0);
    for (uint32_t x = 0; x < 4; ++x) {
      const bool keyed = (x + 2 * y) % 3 == 0;
      const TColor c = keyed ? key : RGB(uint8_t(40 * x), uint8_t(70 * y), 99);
      colours.push_back(c);
      for (uint8_t v : {GetRValue(c), GetGValue(c), GetBValue(c)}) rows.push_back(v);
    }
  }
  PngFile file;
  file.Header(4, 3, 8, 2).Chunk("tRNS", {0, 10, 0, 20, 0, 30}).Rows(rows).End();
  const auto png = Loaded(file.bytes);
  EXPECT_EQ(png->TransparencyKind(), TTransparencyKind::ColourKeyed);
  EXPECT_EQ(png->TransparentColour(), key);
  const TRect rects[] = {Rect(0, 0, 4, 3), Rect(0, 0, 8, 6), Rect(1, 2, 4, 7), Rect(2, 1, 13, 8), Rect(0, 0, 2, 2)};
  for (const TRect& r : rects) {
    auto canvas = Canvas(14, 9);
    png->Draw(canvas->Canvas(), r);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 14; ++x) {
        TColor want = kBackground;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
          const int sx = (x - r.left) * 4 / r.Width();
          const int sy = (y - r.top) * 3 / r.Height();
          const TColor c = colours[static_cast<size_t>(sy * 4 + sx)];
          if (c != key) want = c;
        }
        ASSERT_EQ(canvas->GetPixel(x, y), want)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom << " at " << x << "," << y;
      }
  }
}

// The three ways a tRNS chunk can mark a palette.
TEST(Drawing, PaletteTransparency) {
  const TColor background = RGB(90, 90, 90);
  struct Case {
    std::vector<uint8_t> alpha;
    TTransparencyKind kind;
    TColor key;
  };
  const Case cases[] = {
      // Entry 0 invisible, the rest opaque: a colour key.
      {{0}, TTransparencyKind::ColourKeyed, kEntries[0]},
      // Entry 1 half transparent as well: blended.
      {{0, 128}, TTransparencyKind::AlphaBlended, kEntries[0]},
      // Entry 0 half transparent and nothing invisible: blended, and the
      // black entry stays black.
      {{128}, TTransparencyKind::AlphaBlended, clBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha.size());
    const auto png = Loaded(PaletteFile(5, 4, c.alpha));
    EXPECT_EQ(png->TransparencyKind(), c.kind);
    EXPECT_EQ(png->TransparentColour(), c.key);
    auto canvas = Canvas(10, 8, background);
    png->Draw(canvas->Canvas(), Rect(0, 0, 10, 8));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        const size_t entry = static_cast<size_t>((x / 2 + y / 2) % 4);
        const unsigned a = entry < c.alpha.size() ? c.alpha[entry] : 255;
        ASSERT_EQ(canvas->GetPixel(x, y), Blend(kEntries[entry], a, background)) << x << "," << y;
      }
  }
}

TEST(Drawing, BlendedRectangleIsOrderedAndClipped) {
  const auto png = Loaded(PaletteFile(3, 2, {0, 128, 200}));
  auto reference = Canvas(6, 4, RGB(1, 2, 3));
  png->Draw(reference->Canvas(), Rect(1, 1, 4, 3));
  for (const TRect& r : {Rect(4, 1, 1, 3), Rect(1, 3, 4, 1), Rect(4, 3, 1, 1)}) {
    auto canvas = Canvas(6, 4, RGB(1, 2, 3));
    png->Draw(canvas->Canvas(), r);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(canvas->GetPixel(x, y), reference->GetPixel(x, y)) << x << "," << y;
  }
  // Stretched 3 → 7 columns: trunc(c / (7 / 3)) = 0 0 0 1 1 2 2; partly
  // off the canvas, which keeps the rest.
  auto canvas = Canvas(5, 2, RGB(1, 2, 3));
  png->Draw(canvas->Canvas(), Rect(-2, 0, 5, 2));
  const size_t columns[] = {0, 0, 0, 1, 1, 2, 2};
  for (int x = 0; x < 5; ++x) {
    const size_t entry = columns[x + 2];
    const uint8_t alpha[] = {0, 128, 200, 255};
    EXPECT_EQ(canvas->GetPixel(x, 0), Blend(kEntries[entry], alpha[entry], RGB(1, 2, 3))) << x;
  }
  // Nothing for an empty rectangle.
  auto untouched = Canvas(2, 2, RGB(1, 2, 3));
  png->Draw(untouched->Canvas(), Rect(1, 0, 1, 2));
  png->Draw(untouched->Canvas(), Rect(0, 1, 2, 1));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(untouched->GetPixel(x, y), RGB(1, 2, 3));
}

TEST(Drawing, BlendedIndexBeyondThePaletteDrawsNothing) {
  PngFile file;
  file.Header(2, 1, 8, 3).Chunk("PLTE", {1, 2, 3}).Chunk("tRNS", {128}).Rows(std::vector<uint8_t>{0, 0, 1}).End();
  const auto png = Loaded(file.bytes);
  auto canvas = Canvas(2, 1);
  try {
    png->Draw(canvas->Canvas(), Rect(0, 0, 2, 1));
    ADD_FAILURE() << "no error";
  } catch (const EPngError& e) {
    EXPECT_EQ(e.Message(), png_texts::kNoSuchPaletteEntry);
  }
  EXPECT_EQ(canvas->GetPixel(0, 0), kBackground);
  // Drawn at half width only pixel 0 is used, which has a colour.
  png->Draw(canvas->Canvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(canvas->GetPixel(0, 0), Blend(RGB(1, 2, 3), 128, kBackground));
}

TEST(Drawing, OpaqueImagesAndEmptyObjects) {
  const auto png = Loaded(PaletteFile(2, 2, {}));
  EXPECT_EQ(png->TransparencyKind(), TTransparencyKind::NoTransparency);
  EXPECT_FALSE(png->Transparent());
  auto canvas = Canvas(4, 4);
  canvas->Canvas().StretchDraw(Rect(0, 0, 4, 4), *png);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(canvas->GetPixel(x, y), kEntries[(x / 2 + y / 2) % 4]);

  TPNGObject empty;
  EXPECT_EQ(empty.TransparencyKind(), TTransparencyKind::NoTransparency);
  EXPECT_EQ(empty.TransparentColour(), clBlack);
  empty.Draw(canvas->Canvas(), Rect(0, 0, 4, 4));
  EXPECT_EQ(canvas->GetPixel(0, 0), kEntries[0]);
}

// The key colour of grey images is the grey palette's entry for the key
// sample: 16-bit keys by their high byte (as the picture holds the
// samples), 2-bit keys widened like the samples.
TEST(Drawing, GreyKeyColours) {
  struct Case {
    uint8_t depth;
    std::vector<uint8_t> key;
    uint8_t level;
  };
  const Case cases[] = {
      {1, {0, 1}, 255}, {2, {0, 2}, 170}, {4, {0, 3}, 51}, {8, {0, 77}, 77}, {16, {0x12, 0x34}, 0x12}};
  for (const Case& c : cases) {
    PngFile file;
    file.Header(1, 1, c.depth, 0).Chunk("tRNS", c.key).Rows(std::vector<uint8_t>{0, 0, 0}).End();
    const auto png = Loaded(file.bytes);
    EXPECT_EQ(png->TransparencyKind(), TTransparencyKind::ColourKeyed);
    EXPECT_EQ(png->TransparentColour(), RGB(c.level, c.level, c.level)) << int(c.depth);
  }
  // An RGB key goes through the gamma levels like the samples.
  PngFile file;
  file.Header(1, 1, 8, 2).Chunk("gAMA", {0, 0x01, 0x86, 0xA0}).Chunk("tRNS", {0, 128, 0, 0, 0, 255});
  file.Rows(std::vector<uint8_t>{0, 0, 0, 0}).End();
  EXPECT_EQ(Loaded(file.bytes)->TransparentColour(), RGB(186, 0, 255));
}

// Every bitmap the conversion makes, against the image's own pixels.
TEST(Drawing, AssignToBitmap) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    TPixelFormat format;
    bool transparent;
  };
  auto grey = [](uint8_t depth, uint8_t interlace = 0) {
    PngFile f;
    f.Header(5, 3, depth, 0, interlace).Rows(std::vector<uint8_t>(3 * (5 * depth / 8 + 2), 0x5A)).End();
    return f.bytes;
  };
  PngFile rgb16;
  rgb16.Header(2, 2, 16, 2).Rows(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                      0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  PngFile keyed_rgb;
  keyed_rgb.Header(2, 1, 8, 2).Chunk("tRNS", {0, 1, 0, 2, 0, 3}).Rows(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}).End();
  const Case cases[] = {
      {"1-bit grey", grey(1), TPixelFormat::pf1bit, false},
      {"2-bit grey", grey(2), TPixelFormat::pf4bit, false},
      {"4-bit grey", grey(4), TPixelFormat::pf4bit, false},
      {"8-bit grey", grey(8), TPixelFormat::pf24bit, false},
      {"16-bit grey", grey(16), TPixelFormat::pf24bit, false},
      {"palette", PaletteFile(5, 3, {}), TPixelFormat::pf8bit, false},
      {"keyed palette", PaletteFile(5, 3, {255, 0}), TPixelFormat::pf8bit, true},
      {"16-bit RGB", rgb16.End().bytes, TPixelFormat::pf24bit, false},
      {"keyed RGB", keyed_rgb.bytes, TPixelFormat::pf24bit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto png = Loaded(c.file);
    TBitmap bitmap;
    bitmap.Assign(png.get());
    ASSERT_EQ(bitmap.PixelFormat(), c.format);
    ASSERT_EQ(bitmap.Width(), png->Width());
    ASSERT_EQ(bitmap.Height(), png->Height());
    EXPECT_EQ(bitmap.Transparent(), c.transparent);
    if (c.transparent) {
      EXPECT_EQ(bitmap.TransparentColor(), png->TransparentColour());
    }
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x) ASSERT_EQ(bitmap.GetPixel(x, y), png->GetPixel(x, y)) << x << "," << y;
  }

  // Blended images become 24-bit, drawn over black.
  const auto blended = Loaded(PaletteFile(5, 3, {0, 128}));
  TBitmap bitmap;
  bitmap.Assign(blended.get());
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_FALSE(bitmap.Transparent());
  EXPECT_EQ(bitmap.GetPixel(0, 0), clBlack);
  EXPECT_EQ(bitmap.GetPixel(1, 0), Blend(kEntries[1], 128, clBlack));
  EXPECT_EQ(bitmap.GetPixel(2, 0), kEntries[2]);

  // An image without a header cannot become a bitmap.
  TPNGObject empty;
  EXPECT_THROW(bitmap.Assign(&empty), EConvertError);
}

// The bitmap keeps its pixels when the image changes afterwards.
TEST(Drawing, AssignedBitmapIsIndependent) {
  const auto png = Loaded(PaletteFile(4, 4, {}));
  TBitmap bitmap;
  bitmap.Assign(png.get());
  png->SetPixel(0, 0, kEntries[2]);
  EXPECT_EQ(png->GetPixel(0, 0), kEntries[2]);
  EXPECT_EQ(bitmap.GetPixel(0, 0), kEntries[0]);
  bitmap.SetPixel(1, 1, kEntries[3]);
  EXPECT_EQ(png->GetPixel(1, 1), kEntries[2]);
}

TEST(Drawing, Clipboard) {
  const auto png = Loaded(PaletteFile(5, 3, {}));
  TClipboardFormat format = 0;
  TClipboardData data;
  PaletteHandle palette;
  png->SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_BITMAP);
  ASSERT_NE(data.bitmap, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(data.bitmap->GetPixel(x, y), png->GetPixel(x, y));

  TPNGObject pasted;
  pasted.LoadFromClipboardFormat(format, data, palette);
  EXPECT_EQ(pasted.Width(), 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(pasted.GetPixel(x, y), png->GetPixel(x, y));

  TPNGObject empty;
  empty.SaveToClipboardFormat(format, data, palette);
  EXPECT_TRUE(data.bitmap->Empty());
}

TEST(Drawing, PixelAccess) {
  // Palette and grey pictures store the nearest entry of their palette.
  auto palette = Loaded(PaletteFile(3, 3, {}));
  palette->SetPixel(1, 2, RGB(10, 10, 240));
  EXPECT_EQ(palette->GetPixel(1, 2), kEntries[2]);
  auto grey = Loaded(PngFile().Header(3, 1, 2, 0).Rows(std::vector<uint8_t>{0, 0}).End().bytes);
  grey->SetPixel(2, 0, RGB(160, 180, 170));
  EXPECT_EQ(grey->GetPixel(2, 0), RGB(170, 170, 170));
  EXPECT_EQ(testing::ReadSamplesWithLibpng(testing::SaveToBytes(*grey)).Pixel(2, 0)[0], 10);  // 4-bit 170

  // Grey with alpha stores the red component; RGB the colour itself.
  auto grey_alpha = Loaded(PngFile().Header(2, 1, 8, 4).Rows(std::vector<uint8_t>{0, 1, 2, 3, 4}).End().bytes);
  grey_alpha->SetPixel(1, 0, RGB(200, 7, 9));
  EXPECT_EQ(grey_alpha->HeaderChunk().PictureRow(0)[1], 200);
  EXPECT_EQ(grey_alpha->HeaderChunk().AlphaPlane()[1], 4);
  auto rgb = Loaded(PngFile().Header(2, 1, 8, 2).Rows(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}).End().bytes);
  int changes = 0;
  rgb->OnChange = [&](TObject*) { ++changes; };
  rgb->SetPixel(0, 0, RGB(200, 7, 9));
  EXPECT_EQ(rgb->GetPixel(0, 0), RGB(200, 7, 9));
  EXPECT_EQ(changes, 1);

  // Outside the image: 0, and nothing changes.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 1}}) {
    EXPECT_EQ(rgb->GetPixel(x, y), 0u);
    rgb->SetPixel(x, y, clWhite);
  }
  EXPECT_EQ(changes, 1);
  TPNGObject empty;
  EXPECT_EQ(empty.GetPixel(0, 0), 0u);
  empty.SetPixel(0, 0, clWhite);
}

TEST(Drawing, Resizing) {
  // 1-bit grey, 5 × 2, all white: bits beyond the old width must not turn
  // into pixels when the picture grows.
  PngFile file;
  file.Header(5, 2, 1, 0).Rows(std::vector<uint8_t>{0, 0xFF, 0, 0xFF}).End();
  auto png = Loaded(file.bytes);
  png->SetWidth(12);
  png->SetHeight(3);
  EXPECT_EQ(png->Width(), 12);
  EXPECT_EQ(png->Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(png->GetPixel(x, y), x < 5 && y < 2 ? clWhite : clBlack) << x << "," << y;
  png->SetWidth(3);
  EXPECT_EQ(png->GetPixel(2, 1), clWhite);
  EXPECT_EQ(testing::ReadSamplesWithLibpng(testing::SaveToBytes(*png)).width, 3u);

  // RGBA 16-bit: colours, low bytes and alpha kept, new alpha opaque, and
  // the palette of a palette image too.
  PngFile rgba;
  rgba.Header(1, 1, 16, 6).Rows(std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}).End();
  auto wide = Loaded(rgba.bytes);
  wide->SetWidth(2);
  const TChunkIHDR& header = wide->HeaderChunk();
  EXPECT_EQ(wide->GetPixel(0, 0), RGB(1, 3, 5));
  EXPECT_EQ(header.LowBytePlane()[2], 2);  // red's low byte, at red's place
  EXPECT_EQ(header.AlphaPlane()[0], 7);
  EXPECT_EQ(header.AlphaPlane()[1], 255);
  auto palette = Loaded(PaletteFile(3, 3, {}));
  palette->SetHeight(5);
  EXPECT_EQ(palette->GetPixel(2, 2), kEntries[0]);
  EXPECT_EQ(palette->GetPixel(2, 4), kEntries[0]);  // index 0 in new rows
  EXPECT_EQ(palette->GetPixel(1, 0), kEntries[1]);

  EXPECT_THROW(png->SetWidth(0), EPNGInvalidNewSize);
  EXPECT_THROW(png->SetHeight(-3), EPNGInvalidNewSize);
  // Too large for memory: refused, and the picture stays as it was.
  EXPECT_THROW(png->SetHeight(2000000000), EPNGOutMemory);
  EXPECT_EQ(png->Width(), 3);
  EXPECT_EQ(png->Height(), 3);
  EXPECT_EQ(png->GetPixel(2, 1), clWhite);
  TPNGObject empty;
  EXPECT_THROW(empty.SetWidth(5), EPNGHeaderNotPresent);
}

}  // namespace
}  // namespace mirelo
