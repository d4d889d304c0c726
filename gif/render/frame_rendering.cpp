// A frame as a bitmap and on a canvas: its display palette, rendering its
// indices into an 8-bit bitmap (plainly with its own colours, or dithered to
// the fixed 216-colour palette) with a mask for its transparent pixels, and
// drawing it scaled or tiled.
#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>

#include "gif/base/gif_exception.h"
#include "gif/base/gif_progress.h"
#include "gif/colour/color_lookup.h"
#include "gif/colour/dib.h"
#include "gif/colour/dither.h"
#include "gif/colour/fixed_palettes.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/render/tiling.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/pixel_rows.h"

namespace mirelo {

namespace {

using Lock = std::lock_guard<std::mutex>;

// Progress is reported before every 32nd row.
constexpr int kRenderProgressRows = 32;

// The mask of a transparent frame: one bit per pixel, set where the pixel
// is transparent. The bitmap is made on the first set bit, so a frame whose
// pixels never use the transparent index gets no mask.
class TMaskBuilder {
 public:
  TMaskBuilder(int width, int height) : width_(width), height_(height) {}

  void Set(int x, int y) {
    if (image_ == nullptr) {
      image_ = TBitmapImage::Create(width_, height_, TPixelFormat::pf1bit);
      image_->colors = TColorTable(MonochromeQuads().begin(), MonochromeQuads().end());
    }
    SetPackedIndex(image_->Row(y), x, 1, 1);
  }
  // Every pixel of row y that holds `index`.
  void SetWhere(const uint8_t* row, int y, uint8_t index) {
    for (const uint8_t* p = row; (p = static_cast<const uint8_t*>(std::memchr(p, index, row + width_ - p))) != nullptr;
         ++p)
      Set(static_cast<int>(p - row), y);
  }
  // The mask, or null when no bit was set.
  std::shared_ptr<TBitmap> Take() {
    if (image_ == nullptr) return nullptr;
    auto mask = std::make_shared<TBitmap>();
    mask->SetImage(std::move(image_));
    return mask;
  }

 private:
  int width_;
  int height_;
  std::shared_ptr<TBitmapImage> image_;
};

// Progress before row y of a rendering.
using TRowProgress = std::function<void(int y)>;

// The indices row by row as they are, with the mask of the pixels that hold
// the transparent index (none when `transparent` is negative).
void RenderPlain(std::span<const uint8_t> pixels, int width, int height, TDIBWriter& writer, TMaskBuilder& mask,
                 int transparent, const TRowProgress& progress) {
  const auto row_bytes = static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    progress(y);
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * row_bytes;
    std::memcpy(writer.ScanLine(y), row, row_bytes);
    if (transparent >= 0) mask.SetWhere(row, y, static_cast<uint8_t>(transparent));
  }
}

// The colours of the indices dithered (Floyd–Steinberg, rows in alternating
// directions) to the 216-colour cube; transparent pixels are skipped and
// marked in the mask. Indices beyond the table read as black, as the plain
// bitmap shows them.
void RenderDithered(std::span<const uint8_t> pixels, int width, int height, const TColorTable& colors,
                    TDIBWriter& writer, TMaskBuilder& mask, int transparent, const TRowProgress& progress) {
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer engine(width, lookup);
  // The index transparent pixels get under the mask.
  uint8_t fill = 0;
  if (transparent >= 0) {
    const TRGBQuad t = ColorEntry(colors, static_cast<size_t>(transparent));
    fill = static_cast<uint8_t>((MulDiv(36, t.red, 51) + MulDiv(6, t.green, 51) + t.blue / 51 + 1) % 256);
  }
  for (int y = 0; y < height; ++y) {
    progress(y);
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    uint8_t* out = writer.ScanLine(y);
    if (transparent >= 0) std::memset(out, fill, static_cast<size_t>(width));
    for (int x = engine.Column(); x >= 0 && x < width; x = engine.Column()) {
      if (row[x] == transparent) {
        mask.Set(x, y);
        engine.SkipColumn();
        continue;
      }
      const TRGBQuad c = ColorEntry(colors, row[x]);
      out[x] = engine.DitherPixelWith(lookup, c.red, c.green, c.blue).index;
    }
    engine.NextRow();
  }
}

// What a rendering of a frame works from, gathered before it starts.
struct TRenderInput {
  std::span<const uint8_t> pixels;
  int width = 0;
  int height = 0;
  const TColorTable* colors = nullptr;  // the frame's active table
  PaletteHandle palette;                // the bitmap's palette
  bool dither = false;                  // to the fixed 216-colour palette
  int transparent = -1;                 // the index masked, or -1 for no mask
};

// The frame's indices as an 8-bit bitmap with the input's palette; the
// transparent pixels go to `mask`.
std::shared_ptr<TBitmap> RenderFrame(const TRenderInput& input, TMaskBuilder& mask, const TRowProgress& progress) {
  auto bitmap = std::make_shared<TBitmap>();
  TDIBWriter writer(*bitmap, TPixelFormat::pf8bit, input.width, input.height, input.palette);
  if (input.dither) {
    RenderDithered(input.pixels, input.width, input.height, *input.colors, writer, mask, input.transparent, progress);
  } else {
    RenderPlain(input.pixels, input.width, input.height, writer, mask, input.transparent, progress);
  }
  writer.Finish();
  return bitmap;
}

}  // namespace

TBitmap* TGIFSubImage::RenderedBitmap() const {
  Lock lock(renderLock);
  return renderedBitmap.get();
}

TBitmap* TGIFSubImage::MaskBitmap() const {
  Lock lock(renderLock);
  return maskBitmap.get();
}

bool TGIFSubImage::MaskPending() const {
  Lock lock(renderLock);
  return maskPending;
}

void TGIFSubImage::DropRendering() {
  Lock lock(renderLock);
  renderedBitmap.reset();
  maskBitmap.reset();
  maskPending = true;
}

PaletteHandle TGIFSubImage::Palette() {
  if (PaletteHandle own = OwnPalette()) return own;
  return ownerImage != nullptr ? ownerImage->Palette() : nullptr;
}

PaletteHandle TGIFSubImage::OwnPalette() {
  Lock lock(renderLock);
  return OwnPaletteLocked();
}

PaletteHandle TGIFSubImage::OwnPaletteLocked() {
  if (renderedBitmap != nullptr) {
    if (PaletteHandle rendered = renderedBitmap->Palette()) return rendered;
  }
  if (paletteHandle != nullptr) return paletteHandle;
  if (ownerImage != nullptr && ownerImage->UsesFixedPalette()) {
    paletteHandle = CreateNetscapePalette();
    return paletteHandle;
  }
  if (localColors->EntryCount() > 0) {
    paletteHandle = localColors->MakePaletteHandle();
    return paletteHandle;
  }
  return nullptr;
}

void TGIFSubImage::SetPalette(PaletteHandle palette) {
  bool dropped = false;
  {
    Lock lock(renderLock);
    if (palette == paletteHandle) return;
    paletteHandle = std::move(palette);
    if (renderedBitmap != nullptr && !SamePaletteColors(renderedBitmap->Palette(), paletteHandle)) {
      renderedBitmap.reset();
      dropped = true;
    }
  }
  if (dropped && ownerImage != nullptr) {
    ownerImage->SetPaletteModified(true);
    ownerImage->Changed(this);
  }
}

std::shared_ptr<TBitmap> TGIFSubImage::EnsureBitmap() { return CurrentRendering(false).bitmap; }

bool TGIFSubImage::RenderQuietly() {
  {
    Lock lock(renderLock);
    if (renderedBitmap != nullptr || Empty()) return false;
  }
  return Render(false);
}

bool TGIFSubImage::EnsureMask() { return CurrentRendering(true).mask != nullptr; }

TGIFSubImage::TRendering TGIFSubImage::CurrentRendering(bool want_mask) {
  {
    Lock lock(renderLock);
    // A bitmap not made by rendering (the one kept from an import) has no
    // mask yet: a transparent draw renders the frame again.
    if (want_mask && maskPending && hasTransparency) renderedBitmap.reset();
    if (renderedBitmap != nullptr || Empty()) return {renderedBitmap, maskBitmap};
  }
  // A design decision: only a rendering that was kept reports a change; one
  // that failed, was aborted or came second changed nothing.
  const bool kept = Render(true);
  if (kept && ownerImage != nullptr && ownerImage->PaletteModified()) ownerImage->Changed(this);
  Lock lock(renderLock);
  return {renderedBitmap, maskBitmap};
}

bool TGIFSubImage::Render(bool report_progress) {
  TGIFImage* image = ownerImage;
  const auto notify = [&](TProgressStage stage, uint8_t percent, bool redraw) {
    if (image != nullptr && report_progress)
      image->Progress(this, stage, percent, redraw, TRect{}, gif_texts::kRendering);
  };
  const auto redraw_at_end = [&] { return report_progress && image != nullptr && image->PaletteModified(); };
  notify(TProgressStage::psStarting, 0, false);
  bool kept = false;
  try {
    TRenderInput input;
    PaletteHandle own;
    {
      Lock lock(renderLock);
      own = OwnPaletteLocked();
      if (maskPending && hasTransparency && controlBlock != nullptr)
        input.transparent = controlBlock->TransparentColorIndex();
    }
    // The palette first: a frame without any colour table cannot be
    // rendered, and nothing has changed when that is found. The image's
    // palette is asked without this frame's lock held (it may ask frame 0).
    input.palette = own != nullptr ? own : image != nullptr ? image->Palette() : nullptr;
    input.pixels = PixelIndices();
    input.width = Width();
    input.height = Height();
    input.colors = &ActiveColors().Table();
    input.dither = image != nullptr && image->UsesFixedPalette();
    const TRowProgress progress = [&](int y) {
      if (y % kRenderProgressRows == 0) notify(TProgressStage::psRunning, PercentOf(y, Height()), false);
    };
    TMaskBuilder mask(input.width, input.height);
    std::shared_ptr<TBitmap> bitmap = RenderFrame(input, mask, progress);
    // Rendered without the lock: when another thread rendered the frame
    // meanwhile, its bitmap stays and this one is dropped.
    Lock lock(renderLock);
    if (renderedBitmap == nullptr) {
      renderedBitmap = std::move(bitmap);
      if (input.transparent >= 0) maskBitmap = mask.Take();
      maskPending = false;
      kept = true;
    }
  } catch (const EAbort&) {
    // A silent abort leaves the frame without a bitmap.
    notify(TProgressStage::psEnding, 0, redraw_at_end());
    return false;
  } catch (...) {
    notify(TProgressStage::psEnding, 0, redraw_at_end());
    throw;
  }
  notify(TProgressStage::psEnding, 100, redraw_at_end());
  return kept;
}

TRect TGIFSubImage::FrameRectIn(const TRect& dest) const {
  int screen_width = 0;
  int screen_height = 0;
  if (ownerImage != nullptr) ownerImage->DrawingSize(screen_width, screen_height);
  if (screen_width == 0 || screen_height == 0) return TRect{dest.left, dest.top, dest.left, dest.top};
  const int64_t w = dest.right - dest.left;
  const int64_t h = dest.bottom - dest.top;
  const auto scaled = [](int64_t position, int64_t size, int screen) {
    return static_cast<int>(MulDiv(position, size, screen));
  };
  return TRect{dest.left + scaled(Left(), w, screen_width), dest.top + scaled(Top(), h, screen_height),
               dest.left + scaled(Left() + Width(), w, screen_width),
               dest.top + scaled(Top() + Height(), h, screen_height)};
}

void TGIFSubImage::DrawFrame(TCanvas& canvas, const TRect& dest, bool transparent, bool tile) {
  BlitFrame(canvas, tile ? dest : FrameRectIn(dest), transparent, tile);
}

void TGIFSubImage::BlitFrame(TCanvas& canvas, const TRect& rect, bool transparent, bool tile) {
  const TRendering rendering = CurrentRendering(transparent && hasTransparency);
  if (rendering.bitmap == nullptr) return;
  const TBitmap& bitmap = *rendering.bitmap;
  const TBitmap* mask = transparent && hasTransparency ? rendering.mask.get() : nullptr;
  const auto blit = [&](const TRect& target, const TRect& source) {
    if (mask != nullptr) {
      canvas.MaskedCopyRect(target, bitmap, source, *mask);
    } else {
      canvas.CopyRect(target, bitmap, source);
    }
  };
  if (!tile) {
    blit(rect, Rect(0, 0, Width(), Height()));
    return;
  }
  // Unscaled copies, one per copy of the image laid from the top left. Each
  // copy shows the part of the frame inside its own copy of the logical
  // screen: all of a frame that fits the screen, while a frame larger than
  // the screen (a damaged file) is not drawn over and over across the
  // neighbouring copies.
  int step_x = 0;
  int step_y = 0;
  if (ownerImage != nullptr) ownerImage->DrawingSize(step_x, step_y);
  const int64_t shown_width = std::max<int64_t>(0, std::min<int64_t>(Width(), int64_t{step_x} - Left()));
  const int64_t shown_height = std::max<int64_t>(0, std::min<int64_t>(Height(), int64_t{step_y} - Top()));
  if (shown_width == 0 || shown_height == 0) return;
  const TRect source = Rect(0, 0, static_cast<int>(shown_width), static_cast<int>(shown_height));
  const TRect shown = Rect(Left(), Top(), Left() + source.right, Top() + source.bottom);
  ForEachTile(rect, shown, step_x, step_y, [&](const TRect& tile_rect) { blit(tile_rect, source); });
}

void TGIFSubImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    const std::shared_ptr<TBitmap> rendered = EnsureBitmap();
    bitmap->Assign(rendered.get());
    return;
  }
  TGIFItem::AssignTo(dest);
}

}  // namespace mirelo
