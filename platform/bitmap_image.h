// TBitmapImage: a picture's pixels without the graphic around them, the rows
// and colour table that bitmaps share (platform/bitmap.h) and that readers,
// writers and row converters (platform/pixel_rows.h) work on.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/color_table.h"

namespace mirelo {

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// pfDevice is the display's own format: 32-bit true colour (blue, green, red,
// unused) without a colour table.
int BitsPerPixel(TPixelFormat format);
bool IsPaletted(TPixelFormat format);
// Bytes of one row of `width` pixels at `bits` per pixel, 4-byte aligned.
size_t RowBytes(int64_t width, int bits);

// The most pixel memory one bitmap may take (a 24-bit picture of about 350
// megapixels); larger requests fail with EOutOfMemory instead of being
// attempted, so that a few hundred bytes of a damaged or hostile file can
// never make the program take gigabytes.
inline constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 30;

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using PixelBlock = std::unique_ptr<uint8_t, FreeDeleter>;

// Allocates a pixel block; `zeroed` asks for zero bytes. Raises EOutOfMemory.
PixelBlock AllocatePixelBlock(uint64_t bytes, bool zeroed);

class TFileMapping;

// Where an image's rows lie: a block of memory the image owns, or bytes of a
// mapped file, which the image only reads and keeps mapped.
class TPixelStore {
 public:
  TPixelStore() = default;
  TPixelStore(PixelBlock block) : data_(block.get()), block_(std::move(block)) {}
  TPixelStore(std::shared_ptr<const TFileMapping> mapping, const uint8_t* first);

  // The first byte of the rows (writable only when not mapped).
  uint8_t* get() const { return data_; }
  bool Mapped() const { return mapping_ != nullptr; }

 private:
  uint8_t* data_ = nullptr;
  PixelBlock block_;
  std::shared_ptr<const TFileMapping> mapping_;
};

// Pixel storage shared between bitmaps.
struct TBitmapImage {
  int width = 0;
  int height = 0;
  TPixelFormat format = TPixelFormat::pfDevice;
  size_t stride = 0;
  bool bottom_up = true;
  TColorTable colors;  // paletted formats only
  TPixelStore pixels;

  uint8_t* Row(int y) const {
    const size_t index = bottom_up ? static_cast<size_t>(height - 1 - y) : static_cast<size_t>(y);
    return pixels.get() + index * stride;
  }
  uint64_t ByteSize() const { return static_cast<uint64_t>(stride) * static_cast<uint64_t>(height); }

  // A new image of the given size and format with zeroed pixels; raises
  // EOutOfMemory when the block would be too large.
  static std::shared_ptr<TBitmapImage> Create(int width, int height, TPixelFormat format, bool zeroed = true);
  std::shared_ptr<TBitmapImage> Clone() const;
};

}  // namespace mirelo
