#include "platform/bitmap_image.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/file_mapping.h"

namespace mirelo {

int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit: return 16;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit:
    case TPixelFormat::pfDevice: return 32;
  }
  return 32;
}

bool IsPaletted(TPixelFormat format) {
  return format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit || format == TPixelFormat::pf8bit;
}

size_t RowBytes(int64_t width, int bits) {
  return static_cast<size_t>(((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32) * 4);
}

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// A block of several megabytes on huge pages where the system offers them:
// a 12 MB picture then costs six page faults instead of 3,000, which is
// most of the time the kernel spends on a large conversion. Only whole huge
// pages inside the block are asked for, before anything touches them; a
// zeroed block keeps calloc's fresh pages, which need no clearing.
void AdviseHugePages(void* memory, uint64_t bytes) {
  const auto begin = (reinterpret_cast<uintptr_t>(memory) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(memory) + static_cast<uintptr_t>(bytes)) & ~(kHugePage - 1);
  // A hint: without it the block works as well.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

PixelBlock AllocatePixelBlock(uint64_t bytes, bool zeroed) {
  if (bytes > kMaxBitmapBytes) throw EOutOfMemory(texts::kOutOfMemory);
  if (bytes == 0) return PixelBlock(nullptr);
  void* memory = zeroed ? std::calloc(1, static_cast<size_t>(bytes)) : std::malloc(static_cast<size_t>(bytes));
  if (memory == nullptr) throw EOutOfMemory(texts::kOutOfMemory);
  if (bytes >= 2 * kHugePage) AdviseHugePages(memory, bytes);
  return PixelBlock(static_cast<uint8_t*>(memory));
}

TPixelStore::TPixelStore(std::shared_ptr<const TFileMapping> mapping, const uint8_t* first)
    : data_(const_cast<uint8_t*>(first)), mapping_(std::move(mapping)) {}

std::shared_ptr<TBitmapImage> TBitmapImage::Create(int width, int height, TPixelFormat format, bool zeroed) {
  if (width < 0 || height < 0) throw EInvalidGraphicOperation(texts::kInvalidBitmap);
  auto image = std::make_shared<TBitmapImage>();
  image->width = width;
  image->height = height;
  image->format = format;
  image->stride = RowBytes(width, BitsPerPixel(format));
  image->pixels = AllocatePixelBlock(image->ByteSize(), zeroed);
  return image;
}

std::shared_ptr<TBitmapImage> TBitmapImage::Clone() const {
  auto copy = std::make_shared<TBitmapImage>();
  copy->width = width;
  copy->height = height;
  copy->format = format;
  copy->stride = stride;
  copy->bottom_up = bottom_up;
  copy->colors = colors;
  copy->pixels = AllocatePixelBlock(ByteSize(), false);
  if (ByteSize() != 0) std::memcpy(copy->pixels.get(), pixels.get(), static_cast<size_t>(ByteSize()));
  return copy;
}

}  // namespace mirelo
