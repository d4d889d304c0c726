// Frames rendered to bitmaps with their masks, drawn scaled, transparent and
// tiled, the whole-image bitmap, and an image drawn while another thread
// renders its frame.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "tests/gif/model_test_support.h"

namespace mirelo::testing {
namespace {

const TColor kBackground = RGB(0, 200, 0);

// Adds a frame at (left, top) with its own table and its indices row by
// row; `transparent` >= 0 gives it a graphic control extension marking that
// index.
TGIFSubImage& AddFrame(TGIFImage& image, int left, int top, int width, int height, const std::vector<TColor>& colors,
                       const Bytes& pixels, int transparent = -1) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->ResizeTo(left, top, width, height);
  for (TColor c : colors) frame->LocalColors().AppendColor(c);
  std::copy(pixels.begin(), pixels.end(), frame->ScanRow(0));
  if (transparent >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    control->SetTransparent(true);
    control->SetTransparentColorIndex(static_cast<uint8_t>(transparent));
    frame->Extensions().Add(std::move(control));
  }
  TGIFSubImage& added = *frame;
  image.AddFrame(std::move(frame));
  return added;
}

// Paints the canvas in the background colour.
void Fill(TBitmap& bitmap) {
  bitmap.Canvas().Brush.color = kBackground;
  bitmap.Canvas().FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
}

std::vector<TColor> Row(const TBitmap& bitmap, int y) {
  std::vector<TColor> row;
  for (int x = 0; x < bitmap.Width(); ++x) row.push_back(bitmap.GetPixel(x, y));
  return row;
}

TEST(GIFDrawing, FrameRectScalesFromTheLogicalScreen) {
  TGIFImage image;
  image.SetWidth(40);
  image.SetHeight(40);
  const TGIFSubImage& frame = AddFrame(image, 10, 10, 20, 20, {clRed, clBlue}, Bytes(400, 0));
  const TRect r = frame.FrameRectIn(Rect(0, 0, 80, 80));
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{20, 20, 60, 60}));
}

TEST(GIFDrawing, StillImageDrawsFrameZeroScaledWithItsColours) {
  // Two frames and animation off: only frame 0, a 2 × 1 frame at (1, 0)
  // in a 3 × 1 screen, drawn into 6 × 2.
  TGIFImage image;
  image.SetWidth(3);
  image.SetHeight(1);
  AddFrame(image, 1, 0, 2, 1, {clRed, clBlue}, {0, 1});
  AddFrame(image, 0, 0, 3, 1, {clWhite}, {0, 0, 0});
  image.paintFlags &= static_cast<uint16_t>(~gif_paint::kAnimate);
  TBitmap canvas(6, 2, TPixelFormat::pfDevice);
  Fill(canvas);
  image.Draw(canvas.Canvas(), Rect(0, 0, 6, 2));
  const std::vector<TColor> want = {kBackground, kBackground, clRed, clRed, clBlue, clBlue};
  EXPECT_EQ(Row(canvas, 0), want);
  EXPECT_EQ(Row(canvas, 1), want);
}

TEST(GIFDrawing, TransparentPixelsKeepTheCanvasOnlyThroughTheMask) {
  struct Case {
    const char* name;
    Bytes pixels;
    uint16_t flags;
    std::vector<TColor> want;
    bool has_mask;
  };
  const std::vector<Case> cases = {
      {"transparent draw", {0, 1, 0}, gif_paint::kTransparent, {clRed, kBackground, clRed}, true},
      {"opaque draw of a transparent frame", {0, 1, 0}, 0, {clRed, clBlue, clRed}, true},
      {"transparent index never used", {0, 0, 0}, gif_paint::kTransparent, {clRed, clRed, clRed}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage image;
    TGIFSubImage& frame = AddFrame(image, 0, 0, 3, 1, {clRed, clBlue}, c.pixels, 1);
    image.paintFlags = c.flags;
    TBitmap canvas(3, 1, TPixelFormat::pfDevice);
    Fill(canvas);
    image.Draw(canvas.Canvas(), Rect(0, 0, 3, 1));
    EXPECT_EQ(Row(canvas, 0), c.want);
    EXPECT_EQ(frame.MaskBitmap() != nullptr, c.has_mask) << "the mask is built with every rendering";
    // A second draw renders nothing again.
    const TBitmap* rendered = frame.RenderedBitmap();
    image.Draw(canvas.Canvas(), Rect(0, 0, 3, 1));
    EXPECT_EQ(frame.RenderedBitmap(), rendered);
  }
}

TEST(GIFDrawing, TilingRepeatsTheImageUnscaled) {
  // A 2 × 2 image (frame 0 covers it) tiled into 5 × 3.
  TGIFImage image;
  AddFrame(image, 0, 0, 2, 2, {clRed, clBlue, clWhite, clBlack}, {0, 1, 2, 3});
  image.paintFlags = gif_paint::kTile;
  TBitmap canvas(5, 3, TPixelFormat::pfDevice);
  Fill(canvas);
  image.Draw(canvas.Canvas(), Rect(0, 0, 5, 3));
  EXPECT_EQ(Row(canvas, 0), (std::vector<TColor>{clRed, clBlue, clRed, clBlue, clRed}));
  EXPECT_EQ(Row(canvas, 1), (std::vector<TColor>{clWhite, clBlack, clWhite, clBlack, clWhite}));
  EXPECT_EQ(Row(canvas, 2), (std::vector<TColor>{clRed, clBlue, clRed, clBlue, clRed}));
}

TEST(GIFDrawing, ALogicalScreenOfZeroLaysOutFrameZero) {
  // Screen 0 × 0 as read from a file, one 2 × 1 frame: drawing takes the
  // frame's extent instead of dividing by 0, and tiling ends.
  const Bytes file = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255, 0x2C, 0, 0, 0, 0, 2,
                      0, 1, 0, 0,
                      // Code size 2: clear, 0, 1, end in 3-bit codes.
                      0x02, 0x02, 0x44, 0x0A, 0x00, 0x3B};
  TGIFImage image;
  TSpanStream stream(file);
  image.LoadFromStream(stream);
  ASSERT_EQ(image.Width(), 0);
  for (uint16_t flags : {uint16_t{0}, gif_paint::kTile}) {
    SCOPED_TRACE(flags);
    image.paintFlags = flags;
    TBitmap canvas(4, 1, TPixelFormat::pfDevice);
    Fill(canvas);
    image.Draw(canvas.Canvas(), Rect(0, 0, 4, 1));
    const std::vector<TColor> want = flags == 0 ? std::vector<TColor>{clRed, clRed, clBlue, clBlue}
                                                : std::vector<TColor>{clRed, clBlue, clRed, clBlue};
    EXPECT_EQ(Row(canvas, 0), want);
  }
}

TEST(GIFDrawing, TilingShowsOnlyWhatFitsTheLogicalScreen) {
  // A 2 × 1 frame in a 1 × 1 screen, as a damaged file may have it: pixel 0
  // transparent, pixel 1 red. Every tiled copy shows the part of the frame
  // inside its screen (the transparent pixel), so nothing lands on the
  // canvas, and a wide frame costs no more than the canvas holds.
  const Bytes file = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 255, 255, 0, 0, 0x21, 0xF9, 0x04,
                      0x01, 0, 0, 1, 0, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,
                      // Code size 2: clear, 1, 0, end in 3-bit codes.
                      0x02, 0x02, 0x0C, 0x0A, 0x00, 0x3B};
  TGIFImage image;
  TSpanStream stream(file);
  image.LoadFromStream(stream);
  ASSERT_EQ(image.Frames().Frame(0).Width(), 2);
  image.paintFlags = gif_paint::kTransparent | gif_paint::kTile;
  TBitmap canvas(4, 1, TPixelFormat::pfDevice);
  Fill(canvas);
  image.Draw(canvas.Canvas(), Rect(0, 0, 4, 1));
  EXPECT_EQ(Row(canvas, 0), std::vector<TColor>(4, kBackground));
  image.paintFlags = gif_paint::kTransparent;
  image.Draw(canvas.Canvas(), Rect(0, 0, 4, 1));
  EXPECT_EQ(Row(canvas, 0), (std::vector<TColor>{kBackground, kBackground, kBackground, kBackground}))
      << "scaled, the frame's first pixel fills the screen";
}

TEST(GIFDrawing, DrawingWithoutAnyColourTableRaises) {
  TGIFImage image;
  AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
  TBitmap canvas(2, 1, TPixelFormat::pfDevice);
  Fill(canvas);
  EXPECT_EQ(ErrorOf([&] { image.Draw(canvas.Canvas(), Rect(0, 0, 2, 1)); }), "No global or local color table defined");
  EXPECT_EQ(Row(canvas, 0), (std::vector<TColor>{kBackground, kBackground}));
}

TEST(GIFDrawing, IndicesBeyondTheTableAreReadInsideIt) {
  // Index 200 of a two-entry table, plain and dithered to the 216-colour
  // palette: both paths stay inside the table and show black.
  for (uint16_t flags : {uint16_t{0}, gif_paint::kDither}) {
    SCOPED_TRACE(flags);
    TGIFImage image;
    image.paintFlags = flags;
    TGIFSubImage& frame = AddFrame(image, 0, 0, 3, 1, {clWhite, clWhite}, {0, 200, 1});
    TBitmap canvas(3, 1, TPixelFormat::pfDevice);
    Fill(canvas);
    image.Draw(canvas.Canvas(), Rect(0, 0, 3, 1));
    EXPECT_EQ(Row(canvas, 0), (std::vector<TColor>{clWhite, clBlack, clWhite}));
    EXPECT_EQ(frame.RenderedBitmap()->PixelFormat(), TPixelFormat::pf8bit);
  }
}

TEST(GIFDrawing, WholeImageBitmapHoldsFrameZeroOnTheScreen) {
  TGIFImage image;
  image.SetWidth(3);
  image.SetHeight(2);
  AddFrame(image, 1, 1, 2, 1, {clRed, clBlue}, {1, 0});
  TBitmap bitmap;
  bitmap.Assign(&image);
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.GetPixel(1, 1), clBlue);
  EXPECT_EQ(bitmap.GetPixel(2, 1), clRed);
  EXPECT_EQ(image.EnsureRenderCache(), image.EnsureRenderCache()) << "kept until the image changes";

  TBitmap frame_bitmap;
  frame_bitmap.Assign(&image.Frames().Frame(0));
  EXPECT_EQ(frame_bitmap.Width(), 2);
  EXPECT_EQ(frame_bitmap.GetPixel(0, 0), clBlue);
}

TEST(GIFDrawing, AFrameRendersOnceWhileTwoThreadsAskForIt) {
  // The animation painter asks for a frame's bitmap on its own thread while
  // the window draws the same image.
  for (int round = 0; round < 20; ++round) {
    TGIFImage image;
    TGIFSubImage& frame = AddFrame(image, 0, 0, 64, 64, {clRed, clBlue}, MakePixels(64 * 64, 2, Pattern::kNoise, 7), 1);
    image.paintFlags = gif_paint::kTransparent;
    std::shared_ptr<TBitmap> from_thread;
    std::thread painter([&] { from_thread = frame.EnsureBitmap(); });
    TBitmap canvas(64, 64, TPixelFormat::pfDevice);
    Fill(canvas);
    image.Draw(canvas.Canvas(), Rect(0, 0, 64, 64));
    painter.join();
    EXPECT_EQ(from_thread.get(), frame.RenderedBitmap());
    EXPECT_NE(frame.MaskBitmap(), nullptr);
  }
}

TEST(GIFDrawing, ADrawStartedWhileTheImageDrawsDoesNothing) {
  // The canvas's change handler repaints the same image elsewhere, as a
  // window repainting on every change would.
  TGIFImage image;
  image.SetWidth(2);
  image.SetHeight(1);
  AddFrame(image, 0, 0, 2, 1, {clRed, clBlue}, {0, 1});
  TBitmap canvas(2, 1, TPixelFormat::pfDevice);
  TBitmap nested(2, 1, TPixelFormat::pfDevice);
  Fill(canvas);
  Fill(nested);
  int changes = 0;
  canvas.Canvas().OnChange = [&](TObject*) {
    ++changes;
    image.Draw(nested.Canvas(), Rect(0, 0, 2, 1));
  };
  image.Draw(canvas.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_GT(changes, 0);
  EXPECT_EQ(Row(canvas, 0), (std::vector<TColor>{clRed, clBlue}));
  EXPECT_EQ(Row(nested, 0), (std::vector<TColor>{kBackground, kBackground}));
  // Once the draw is over the image draws again.
  canvas.Canvas().OnChange = nullptr;
  image.Draw(nested.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(Row(nested, 0), (std::vector<TColor>{clRed, clBlue}));
}

TEST(GIFDrawing, ADrawThatRaisesLeavesTheImageDrawable) {
  // A frame without any colour table cannot be drawn; given one, it is.
  TGIFImage image;
  image.SetWidth(2);
  image.SetHeight(1);
  TGIFSubImage& frame = AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
  TBitmap canvas(2, 1, TPixelFormat::pfDevice);
  Fill(canvas);
  EXPECT_EQ(ErrorOf([&] { image.Draw(canvas.Canvas(), Rect(0, 0, 2, 1)); }), "No global or local color table defined");
  frame.LocalColors().AppendColor(clRed);
  frame.LocalColors().AppendColor(clBlue);
  image.Draw(canvas.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(Row(canvas, 0), (std::vector<TColor>{clRed, clBlue}));
}

}  // namespace
}  // namespace mirelo::testing
