// One frame of a GIF: Image Descriptor, local colour table, pixel indices and
// the extension blocks that precede it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "gif/coding/gif_records.h"
#include "gif/model/color_map.h"
#include "gif/model/gif_item.h"
#include "platform/bitmap.h"
#include "platform/palette.h"

namespace mirelo {

class TCanvas;
class TDIBReader;
class TGIFExtensionList;
class TGIFGraphicControlExtension;
class TGraphic;

class TGIFSubImage : public TGIFItem {
 public:
  // The largest frame side a descriptor can hold.
  static constexpr int kMaxSide = 0xFFFF;

  explicit TGIFSubImage(TGIFImage* owner_image);
  ~TGIFSubImage() override;
  const char* ClassName() const override { return "TGIFSubImage"; }

  // From another frame: a copy. From a bitmap, another graphic or a picture:
  // the bitmap import. Null empties the frame.
  void Assign(TPersistent* source) override;
  // 89a for a sorted local table or any extension.
  int RequiredVersion() const override;

  // The frame's extensions, then (unless the frame is empty) its descriptor,
  // local table and compressed pixels.
  void SaveToStream(TStream& stream) override;
  // The frame as the block walker finds it (gif/coding/gif_block_walker.h).
  void LoadFromStream(TStream& stream) override;
  // For the reader: the image after its descriptor (a side of 0 already
  // replaced by the logical screen's, `resized`): its local colour table and
  // pixels.
  void ReadImage(TStream& stream, const TImageDescriptor& read, bool resized);

  // Destroys extensions, colours, pixels and cached bitmaps; bounds become 0.
  void Reset();
  // True unless the frame has pixels and a non-zero width and height.
  bool Empty() const;

  int Left() const { return descriptor.Left(); }
  int Top() const { return descriptor.Top(); }
  int Width() const { return descriptor.Width(); }
  int Height() const { return descriptor.Height(); }
  void SetLeft(int value) { ResizeTo(value, Top(), Width(), Height()); }
  void SetTop(int value) { ResizeTo(Left(), value, Width(), Height()); }
  void SetWidth(int value) { ResizeTo(Left(), Top(), value, Height()); }
  void SetHeight(int value) { ResizeTo(Left(), Top(), Width(), value); }
  // Stores the bounds, reallocates the pixels when the size changed and
  // grows the owner image's logical screen to hold the frame (with
  // warnings when the screen was not empty). Values outside 0..65535 raise
  // "Invalid image dimensions": a descriptor cannot hold them.
  void ResizeTo(int left, int top, int width, int height);

  // A zeroed block of width × height indices (none for an empty size).
  void AllocatePixels();
  void ReleasePixels();
  // Row y of the indices; raises "Invalid pixel coordinates" outside the
  // frame and "Image is empty" when there are no pixels.
  uint8_t* ScanRow(int y);
  uint8_t& PixelAt(int x, int y);
  std::span<const uint8_t> PixelIndices() const { return {pixelIndices.get(), indexCount}; }
  uint32_t IndexCount() const { return indexCount; }

  // The table the pixels refer to: the local table when it has entries,
  // else the image's global table when that has entries, else the local one.
  TGIFColorMap& ActiveColors() const;
  TGIFLocalColorMap& LocalColors() const { return *localColors; }
  int ColorResolution() const { return localColors->ColorResolution(); }
  int IndexBits() const { return localColors->IndexBits(); }

  TGIFExtensionList& Extensions() const { return *extensionItems; }
  bool HasTransparency() const { return hasTransparency; }
  // The first graphic control extension of the frame, or null.
  TGIFGraphicControlExtension* ControlBlock() const { return controlBlock; }

  const TImageDescriptor& Descriptor() const { return descriptor; }
  bool Interlaced() const { return descriptor.Interlaced(); }
  void SetInterlaced(bool value);
  // Sets the Packed Fields of the descriptor from the local table.
  void PrepareDescriptor();

  // The display palette: the rendered bitmap's, a cached one, the fixed
  // 216-colour palette when the image asks for it, the local table's, or
  // the image's. Raises "No global or local color table defined" when
  // neither this frame nor the image nor its first frame has a table.
  PaletteHandle Palette();
  // The frame's own palette (any of the above but the image's); null when
  // it has none.
  PaletteHandle OwnPalette();
  void SetPalette(PaletteHandle palette);

  // The bitmap the frame was made from or rendered to (may be null).
  TBitmap* RenderedBitmap() const;
  TBitmap* MaskBitmap() const;
  bool MaskPending() const;

  // Rendering and drawing (frame_rendering.cpp). A painter thread may ask
  // for a frame's bitmap while the main thread draws the same frame: a frame
  // renders without holding its lock, and the first rendering to finish is
  // kept (a second one made at the same time is dropped), so every caller
  // gets the same bitmap; the bitmaps handed out stay valid while the caller
  // holds them, even when the frame renders again.

  // The frame as an 8-bit bitmap with its palette, built on the first
  // request and kept; null for an empty frame. A transparent frame gets its
  // mask in the same pass.
  std::shared_ptr<TBitmap> EnsureBitmap();
  // The same for a thread other than the main thread (a painter rendering
  // ahead): no progress and no change report, which are the main thread's
  // to deliver. True when a rendering ran.
  bool RenderQuietly();
  // Whether the frame has a mask (a transparent frame some of whose pixels
  // use the transparent index), rendering again when none was built yet.
  bool EnsureMask();
  // The frame's rectangle scaled from the logical screen into `dest`.
  TRect FrameRectIn(const TRect& dest) const;
  // Draws the frame where it belongs when the whole image fills `dest`
  // (or, tiled, where it belongs in every copy of the image laid unscaled
  // from dest's top left).
  void DrawFrame(TCanvas& canvas, const TRect& dest, bool transparent, bool tile);
  // Draws the frame's bitmap stretched into `rect`, or unscaled at every
  // tile position; transparent pixels keep the canvas when `transparent`.
  void BlitFrame(TCanvas& canvas, const TRect& rect, bool transparent, bool tile);

 protected:
  // A bitmap target receives the rendered frame; anything else is the
  // cannot-assign error.
  void AssignTo(TPersistent* dest) override;

 private:
  friend class TGIFGraphicControlExtension;

  // The bitmap and mask of one rendering, held together.
  struct TRendering {
    std::shared_ptr<TBitmap> bitmap;
    std::shared_ptr<TBitmap> mask;
  };
  // The rendering, built first when missing (and rebuilt when a mask is
  // asked for and none was built yet).
  TRendering CurrentRendering(bool want_mask);
  // Renders the frame (reporting progress when asked) and keeps the result
  // unless another rendering was kept meanwhile; true when this one was
  // kept.
  bool Render(bool report_progress);
  PaletteHandle OwnPaletteLocked();
  // Reads the pixel data that follow the descriptor and local table.
  void ReadPixels(TStream& stream);

  void CopyFrame(const TGIFSubImage& source);
  void DropRendering();
  // Compresses the pixels as Table Based Image Data.
  void Compress(TStream& stream);

  // Imports (bitmap_import.cpp). None of them changes the source bitmap.
  void ImportBitmap(TBitmap& bitmap);
  void ImportGraphic(TGraphic& graphic);
  void ImportPaletted(const TBitmap& bitmap);
  // Reduces a true-colour bitmap with the image's settings straight into
  // the indices (method 0: its exact colours).
  void ImportReduced(const TBitmap& bitmap);
  void ImportTrueColor(TDIBReader& reader);
  void ImportMask(const TBitmap& mask);
  // Progress "Converting..." before row y when y is a multiple of 32.
  void ReportRowProgress(int y);

  // Guards the render state below (renderedBitmap, maskBitmap, maskPending,
  // paletteHandle); held for short spans only, never while rendering.
  mutable std::mutex renderLock;
  std::shared_ptr<TBitmap> renderedBitmap;
  std::shared_ptr<TBitmap> maskBitmap;
  bool maskPending = true;
  PaletteHandle paletteHandle;
  PixelBlock pixelIndices;
  uint32_t indexCount = 0;
  std::unique_ptr<TGIFLocalColorMap> localColors;
  TImageDescriptor descriptor;
  std::unique_ptr<TGIFExtensionList> extensionItems;
  bool hasTransparency = false;
  TGIFGraphicControlExtension* controlBlock = nullptr;  // not owned
};

}  // namespace mirelo
