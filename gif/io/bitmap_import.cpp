// Turning a bitmap into a frame: paletted bitmaps keep their colour table,
// all others are first reduced to at most 256 colours with the image's
// settings. A transparent bitmap gets a transparent colour of its own.
#include <array>

#include "gif/base/gif_exception.h"
#include "gif/base/gif_progress.h"
#include "gif/colour/color_reduction.h"
#include "gif/colour/dib.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/pixel_rows.h"

namespace mirelo {

namespace {

constexpr int kImportProgressRows = 32;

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

}  // namespace

void TGIFSubImage::ReportRowProgress(int y) {
  if (y % kImportProgressRows == 0 && ownerImage != nullptr)
    ownerImage->Progress(this, TProgressStage::psRunning, PercentOf(y, Height()), false, TRect{},
                         gif_texts::kConverting);
}

void TGIFSubImage::ImportBitmap(TBitmap& bitmap) {
  Reset();
  if (bitmap.Empty()) return;
  SetWidth(bitmap.Width());
  SetHeight(bitmap.Height());
  // The indices were allocated zeroed when the size was set; nothing has
  // written to them since. A paletted bitmap is kept as the rendered bitmap
  // (sharing its pixels); a reduced one lives in the indices alone.
  const bool paletted = IsPaletted(bitmap.PixelFormat());
  if (paletted) {
    auto kept = std::make_shared<TBitmap>();
    kept->Assign(&bitmap);
    std::lock_guard<std::mutex> lock(renderLock);
    renderedBitmap = std::move(kept);
  }
  auto import = [&] {
    if (paletted) {
      ImportPaletted(bitmap);
    } else {
      ImportReduced(bitmap);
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
  WithProgress(
      image, this, gif_texts::kConverting, [&] { return image.PaletteModified(); }, import);
}

void TGIFSubImage::ImportPaletted(const TBitmap& bitmap) {
  const TPixelFormat format = bitmap.PixelFormat();
  if (format == TPixelFormat::pf8bit) {
    localColors->ImportBitmapTable(bitmap);
  } else {
    localColors->ImportPaletteHandle(bitmap.Palette());
  }
  TDIBReader reader(bitmap, format);
  const int bits = BitsPerPixel(format);
  for (int y = 0; y < Height(); ++y) {
    ReportRowProgress(y);
    UnpackIndices(reader.ScanLine(y), bits, Width(), ScanRow(y));
  }
}

void TGIFSubImage::ImportReduced(const TBitmap& bitmap) {
  const uint8_t method = ownerImage != nullptr ? ownerImage->reductionMethod : gif_defaults::kReductionMethod;
  const uint8_t dither = ownerImage != nullptr ? ownerImage->ditherKind : gif_defaults::kDitherKind;
  const int32_t depth = ownerImage != nullptr ? ownerImage->reductionDepth : gif_defaults::kReductionDepth;
  const PaletteHandle custom = ownerImage != nullptr ? ownerImage->customPalette : nullptr;
  // Every format is read as 24-bit rows, one row converted at a time.
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  if (method == 0) {
    ImportTrueColor(reader);
    return;
  }
  // The reduction writes straight into the indices.
  const PaletteHandle palette = ReductionPalette(reader, method, depth, custom);
  const bool reduced = ReduceRows(reader, method, dither, palette, [&](int y) {
    ReportRowProgress(y);
    return ScanRow(y);
  });
  if (!reduced) {
    // A reduction that cannot run leaves no picture to import: the import
    // fails as reading the first row of an empty picture does.
    localColors->Reset();
    ReportRowProgress(0);
    throw EInvalidGraphicOperation(texts::kScanLineOutOfRange);
  }
  // The table of the 8-bit picture the indices form: the palette padded with
  // black to 256 entries.
  localColors->ImportQuadTable(EightBitColorTable(palette));
}

void TGIFSubImage::ImportTrueColor(TDIBReader& reader) {
  localColors->Reset();
  RecentColors recent;
  const int width = Width();
  for (int y = 0; y < Height(); ++y) {
    ReportRowProgress(y);
    const uint8_t* row = reader.ScanLine(y);
    uint8_t* out = ScanRow(y);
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
  }
}

void TGIFSubImage::ImportMask(const TBitmap& mask) {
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
