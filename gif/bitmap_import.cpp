// Turning a bitmap into a frame: paletted bitmaps keep their colour table,
// all others are first reduced to at most 256 colours with the image's
// settings. A transparent bitmap gets a transparent colour of its own.
#include <array>
#include <cstring>

#include "gif/color_reduction.h"
#include "gif/dib.h"
#include "gif/gif_exception.h"
#include "gif/gif_extensions.h"
#include "gif/gif_frame.h"
#include "gif/gif_image.h"
#include "gif/gif_lists.h"
#include "gif/gif_progress.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace mirelo {

namespace {

constexpr int kProgressRows = 32;

// The last few colours met and their table indices. Neighbouring pixels
// mostly repeat a handful of colours, which the ring answers without a
// search through the table.
class RecentColors {
 public:
  RecentColors() { colors_.fill(kNoColor); }

  int Find(TColor color) const {
    for (size_t i = 0, at = last_; i < kSize; ++i, at = (at + kSize - 1) % kSize)
      if (colors_[at] == color) return indices_[at];
    return -1;
  }
  void Remember(TColor color, int index) {
    last_ = (last_ + 1) % kSize;
    colors_[last_] = color;
    indices_[last_] = index;
  }

 private:
  static constexpr size_t kSize = 8;
  static constexpr TColor kNoColor = 0xFFFFFFFFu;  // no 24-bit colour has it
  std::array<TColor, kSize> colors_;
  std::array<int, kSize> indices_{};
  size_t last_ = 0;
};

// Hands each source row and the frame's matching index row to `convert`,
// from the top, with a progress notification every 32 rows.
template <typename Convert>
void ForEachRow(TGIFSubImage& frame, TDIBReader& reader, Convert&& convert) {
  TGIFImage* image = frame.OwnerImage();
  const int height = frame.Height();
  for (int y = 0; y < height; ++y) {
    if (y % kProgressRows == 0 && image != nullptr)
      image->Progress(&frame, TProgressStage::psRunning, PercentOf(y, height), false, TRect{}, gif_texts::kConverting);
    convert(reader.ScanLine(y), frame.ScanRow(y));
  }
}

}  // namespace

void TGIFSubImage::ImportBitmap(TBitmap& bitmap) {
  Reset();
  if (bitmap.Empty()) return;
  SetWidth(bitmap.Width());
  SetHeight(bitmap.Height());

  TPixelFormat format = bitmap.PixelFormat();
  const bool paletted = IsPaletted(format);
  if (paletted) {
    renderedBitmap = std::make_unique<TBitmap>();
    renderedBitmap->Assign(&bitmap);
  } else {
    const uint8_t method = ownerImage != nullptr ? ownerImage->reductionMethod : gif_defaults::kReductionMethod;
    const uint8_t dither = ownerImage != nullptr ? ownerImage->ditherKind : gif_defaults::kDitherKind;
    const int32_t depth = ownerImage != nullptr ? ownerImage->reductionDepth : gif_defaults::kReductionDepth;
    renderedBitmap = ReduceColors(bitmap, method, dither, depth, nullptr);
    format = renderedBitmap->PixelFormat();
  }
  // The indices were allocated zeroed when the size was set; nothing has
  // written to them since.

  auto import = [&] {
    // A failed reduction leaves an empty bitmap, whose first row then fails.
    if (!IsPaletted(format)) format = TPixelFormat::pf24bit;
    switch (format) {
      case TPixelFormat::pf1bit:
      case TPixelFormat::pf4bit:
      case TPixelFormat::pf8bit: ImportPaletted(*renderedBitmap); break;
      default: ImportTrueColor(*renderedBitmap); break;
    }
    if (bitmap.Transparent()) {
      std::unique_ptr<TBitmap> mask = bitmap.CreateMask(bitmap.TransparentColor());
      ImportMask(*mask);
    }
  };
  if (ownerImage == nullptr) {
    import();
    return;
  }
  TGIFImage& image = *ownerImage;
  WithProgress(image, this, gif_texts::kConverting, [&] { return image.PaletteModified(); }, import);
}

void TGIFSubImage::ImportPaletted(TBitmap& bitmap) {
  const TPixelFormat format = bitmap.PixelFormat();
  if (format == TPixelFormat::pf8bit) {
    localColors->ImportBitmapTable(bitmap);
  } else {
    localColors->ImportPaletteHandle(bitmap.Palette());
  }
  TDIBReader reader(bitmap, format);
  const int width = Width();
  ForEachRow(*this, reader, [&](const uint8_t* row, uint8_t* out) {
    switch (format) {
      case TPixelFormat::pf1bit:
        for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      case TPixelFormat::pf4bit:
        for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
        break;
      default: std::memcpy(out, row, static_cast<size_t>(width)); break;
    }
  });
}

void TGIFSubImage::ImportTrueColor(TBitmap& bitmap) {
  localColors->Reset();
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  RecentColors recent;
  const int width = Width();
  ForEachRow(*this, reader, [&](const uint8_t* row, uint8_t* out) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* bgr = row + 3 * x;
      const TColor color = RGB(bgr[2], bgr[1], bgr[0]);
      int index = recent.Find(color);
      if (index < 0) {
        // Colours are listed in order of first appearance; a 257th raises
        // "Color table overflow".
        index = localColors->AppendIfMissing(color);
        recent.Remember(color, index);
      }
      out[x] = static_cast<uint8_t>(index);
    }
  });
}

void TGIFSubImage::ImportMask(TBitmap& mask) {
  // Sorting drops the entries no pixel uses, which may make room for the
  // transparent colour.
  localColors->SortByUsage();
  const int count = localColors->EntryCount();
  if (count == 0 || count >= TGIFColorMap::kMaxColors) return;
  const int transparent = localColors->AppendColor(clBlack);

  TDIBReader reader(mask, TPixelFormat::pf8bit);
  const int width = std::min(Width(), mask.Width());
  const int height = std::min(Height(), mask.Height());
  bool any = false;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = reader.ScanLine(y);
    uint8_t* out = ScanRow(y);
    for (int x = 0; x < width; ++x) {
      if (row[x] != 0) {
        out[x] = static_cast<uint8_t>(transparent);
        any = true;
      }
    }
  }
  if (!any) {
    localColors->RemoveAt(transparent);
    return;
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(this);
  control->SetTransparent(true);
  control->SetTransparentColorIndex(static_cast<uint8_t>(transparent));
  extensionItems->Add(std::move(control));
}

void TGIFSubImage::ImportGraphic(TGraphic& graphic) {
  Reset();
  if (graphic.Empty()) return;
  TBitmap bitmap;
  try {
    bitmap.Assign(&graphic);
  } catch (const EConvertError&) {
    // A graphic that cannot copy itself into a bitmap can still draw itself
    // on one.
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(graphic.Width(), graphic.Height());
    graphic.Draw(bitmap.Canvas(), Rect(0, 0, graphic.Width(), graphic.Height()));
  }
  ImportBitmap(bitmap);
}

}  // namespace mirelo
