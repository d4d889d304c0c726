// TGIFImage: a whole GIF file as a graphic of the picture framework. It owns
// the header (logical screen and global colour table) and the frames, in
// file order.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "gif/model/gif_item.h"
#include "gif/model/painter_registry.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

namespace mirelo {

class TGIFHeader;
class TGIFImageList;
class TGIFPainter;
class TGIFSubImage;
class TPainterClock;

// Drawing and animation options of an image (paintFlags).
namespace gif_paint {
inline constexpr uint16_t kThreaded = 0x0001;
inline constexpr uint16_t kTransparent = 0x0002;
inline constexpr uint16_t kAnimate = 0x0004;
inline constexpr uint16_t kLoop = 0x0008;
inline constexpr uint16_t kLoopForever = 0x0010;
inline constexpr uint16_t kValidateCanvas = 0x0020;
inline constexpr uint16_t kDirectDraw = 0x0040;
inline constexpr uint16_t kClearOnLoop = 0x0080;
inline constexpr uint16_t kTile = 0x0100;
inline constexpr uint16_t kDither = 0x0200;
inline constexpr uint16_t kDitherOnPaletteDisplayOnly = 0x0400;
}  // namespace gif_paint

// The settings every new image starts with. Nothing in the program changes
// them, so they decide how every GIF file is written.
namespace gif_defaults {
inline constexpr uint16_t kPaintFlags = 0x060F;
inline constexpr uint8_t kReductionMethod = 6;  // the fixed 216-colour palette
inline constexpr int32_t kReductionDepth = 8;
inline constexpr uint8_t kDitherKind = 0;   // no error diffusion
inline constexpr uint8_t kEncoderKind = 0;  // LZW
inline constexpr uint8_t kPainterPriority = 3;
inline constexpr int32_t kPlaybackPercent = 100;
}  // namespace gif_defaults

namespace gif_encoders {
inline constexpr uint8_t kLZW = 0;
inline constexpr uint8_t kRunLength = 1;
}  // namespace gif_encoders

class TGIFImage : public TGraphic {
 public:
  TGIFImage();
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;
  const char* ClassName() const override { return "TGIFImage"; }
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TGIFImage>(); }

  // Itself: nothing. Null: reset. Another GIF image: a copy of its header,
  // frames and display settings. Anything else (a bitmap): one frame made
  // from it.
  void Assign(TPersistent* source) override;
  // Draws frame 0 scaled into `rect` (or tiled), through its mask when it
  // is transparent. An image of several frames with bit 2 of paintFlags
  // plays them instead: the first draw starts a painter on the whole-image
  // bitmap and shows its first frame, and every later draw copies that
  // bitmap (image_animation.cpp). Nothing while a draw of this image is
  // already running.
  void Draw(TCanvas& canvas, const TRect& rect) override;
  // Only the same object is equal.
  bool Equals(TGraphic* other) override { return other == this; }
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // Raises "Image width too small for contained frames" when a frame would
  // not fit, and "Invalid image dimensions" beyond 65535.
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  // The display palette; raises "No global or local color table defined"
  // when neither the image nor its first frame has a table. Any thread.
  PaletteHandle Palette() const override;
  void SetPalette(PaletteHandle palette) override;

  // Reads a whole GIF file. On an error the stream goes back to where it
  // stood and the image keeps what was read before it. Every warning of the
  // read is also kept in ReadWarnings.
  void LoadFromStream(TStream& stream) override;
  // The same up to `frame_limit` frames: the frames after them are not read,
  // nor the trailer. A limit of 1 reads all a still picture of the file
  // shows (EnsureRenderCache draws frame 0).
  void LoadFromStream(TStream& stream, size_t frame_limit);
  // Header, frames and trailer; an image without frames raises
  // "Unsupported GIF version" before anything is written.
  void SaveToStream(TStream& stream) override;

  // Passes a warning to warningHandler, when one is set; while a file is
  // read, also notes it among ReadWarnings.
  virtual void DispatchWarning(TObject* sender, int severity, const std::string& message);

  // Stops painters, drops caches and frames; the screen becomes 0 × 0.
  void Reset();
  // Appends a frame of this image and returns its index.
  int AddFrame(std::unique_ptr<TGIFSubImage> frame);
  // Appends a new frame made from a graphic; any other object raises
  // "Object type not supported for operation".
  int AddFrame(TPersistent* source);

  TGIFImageList& Frames() const { return *frameList; }
  TGIFHeader& Header() const { return *screenHeader; }
  TGIFPainterRegistry& PainterRegistry() const { return *painterRegistry; }

  // Whether frames are shown with the fixed 216-colour palette.
  bool UsesFixedPalette() const;
  // From the "GIF Image" clipboard format (extra bytes after the file are
  // ignored) or the bitmap format.
  void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette) override;
  // The whole-image bitmap as the bitmap format, and the file itself under
  // "GIF Image"; an empty image offers nothing.
  void SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, PaletteHandle& palette) override;

  // The whole image as drawn, kept until the image changes (image_drawing.cpp):
  // the logical screen with frame 0 on it, opaque. Null for an empty image.
  // The whole-image bitmap is made and dropped by the thread that draws the
  // image (the main thread); other threads only render frames
  // (TGIFSubImage::EnsureBitmap), which is safe alongside it.
  TBitmap* EnsureRenderCache();
  // The same bitmap without anything drawn on it yet (for a painter).
  TBitmap* PrepareRenderCache();
  TBitmap* RenderCache() const;
  // Stops the active painter (waiting for it on the main thread) and
  // forgets the whole-image bitmap.
  void DropRenderCache();
  // The whole-image bitmap stretched into `rect`, or tiled unscaled.
  void DrawRenderCache(TCanvas& canvas, const TRect& rect);

  // Animation (image_animation.cpp). Makes a painter that draws on
  // `canvas` in `rect`, owned by the image (and the one the draw started
  // when `active`). A threaded painter comes back suspended, as a handle
  // that expires with the painter; an unthreaded one plays to its end here,
  // raises what it kept, and the handle is empty. Empty also for an empty
  // image or rectangle.
  std::weak_ptr<TGIFPainter> StartPainter(TCanvas* canvas, uint16_t flags, const TRect& rect, bool active = false);
  // Stops the painter the draw started and waits for its end (serving the
  // main thread's queue), then drops the whole-image bitmap.
  void StopActivePainter();
  // Stops every painter of the image and waits for the threaded ones.
  void StopAllPainters();
  // The painter the draw started, or null (main thread).
  TGIFPainter* ActivePainter() const;

  // The size drawing lays the frames out in: the logical screen, except that
  // a side of 0 (which would scale every frame to nothing) takes frame 0's
  // extent on that side.
  void DrawingSize(int& width, int& height) const;
  // Raises "Image too large …" when a picture of width × height pixels at
  // `bytes_per_pixel` would take more than pictureSizeLimit.
  void CheckPictureSize(int width, int height, int bytes_per_pixel) const;

  // Settings (see gif_defaults).
  uint16_t paintFlags = gif_defaults::kPaintFlags;
  uint8_t reductionMethod = gif_defaults::kReductionMethod;
  int32_t reductionDepth = gif_defaults::kReductionDepth;
  uint8_t ditherKind = gif_defaults::kDitherKind;
  // The colours reduction method 9 maps onto (its first 256); none by
  // default, and that method cannot run without them.
  PaletteHandle customPalette;
  uint8_t encoderKind = gif_defaults::kEncoderKind;
  TGIFWarning warningHandler;
  uint8_t painterPriority = gif_defaults::kPainterPriority;
  int32_t playbackPercent = gif_defaults::kPlaybackPercent;
  TColor backdropColor = clNone;
  TNotifyEvent startHandler;
  TNotifyEvent paintHandler;
  TNotifyEvent afterPaintHandler;
  TNotifyEvent loopHandler;
  TNotifyEvent endHandler;
  // The most bytes a frame's indices or the whole-image bitmap may take
  // (the picture layer's limit). Larger ones are refused before anything is
  // allocated, so that a few bytes of a damaged file never ask for more.
  uint64_t pictureSizeLimit = kMaxBitmapBytes;
  // The clock painters play by; null for the machine's steady clock.
  std::shared_ptr<TPainterClock> painterClock;

 protected:
  // A bitmap target receives the whole-image bitmap; anything else is the
  // cannot-assign error.
  void AssignTo(TPersistent* dest) override;

 private:
  void CopyImage(TGIFImage& source);
  // Asks the active painter to stop and, on the main thread, waits for its
  // end unless one of its steps is what called.
  void EndActivePainter();
  // The draw of an image that plays its frames.
  void DrawAnimated(TCanvas& canvas, const TRect& rect);
  // The whole-image bitmap, blank, of the drawing size.
  std::unique_ptr<TBitmap> NewRenderCache();
  void KeepRenderCache(std::unique_ptr<TBitmap> cache);
  // Sets the logical screen's width (horizontal) or height.
  void SetScreenSide(int value, bool horizontal);

  bool paintingNow = false;
  bool readingFile = false;
  std::unique_ptr<TGIFImageList> frameList;
  std::unique_ptr<TGIFHeader> screenHeader;
  // Guards paletteHandle, renderCache and renderCachePalette: a painter
  // thread asks for the palette while it renders frames.
  mutable std::mutex renderStateLock;
  mutable PaletteHandle paletteHandle;
  std::unique_ptr<TGIFPainterRegistry> painterRegistry;
  std::unique_ptr<TBitmap> renderCache;
  PaletteHandle renderCachePalette;
};

}  // namespace mirelo
