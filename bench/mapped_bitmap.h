// A 24-bit bottom-up Windows bitmap file mapped into memory, for the peer
// programs that stand beside mirelo-convert as whole processes (png_floor,
// giflib_cube_encode): no library of ours, the rows read in place.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

struct MappedBitmap {
  uint32_t width = 0;
  uint32_t height = 0;

  // Row y counted from the top: blue, green, red for each pixel.
  const uint8_t* Row(uint32_t y) const { return file_ + offset_ + (height - 1 - y) * stride_; }

  // False when the file cannot be mapped or is not a 24-bit bitmap whose
  // rows are all there.
  bool Map(const char* path) {
    const int in = ::open(path, O_RDONLY);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0 || info.st_size < 54) return false;
    const auto size = static_cast<size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
    ::close(in);
    if (mapped == MAP_FAILED) return false;
    file_ = static_cast<const uint8_t*>(mapped);
    offset_ = Little32(file_ + 10);
    width = Little32(file_ + 18);
    height = Little32(file_ + 22);
    stride_ = (size_t{width} * 3 + 3) & ~size_t{3};
    return file_[28] == 24 && offset_ + stride_ * height <= size;
  }

 private:
  static uint32_t Little32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }

  const uint8_t* file_ = nullptr;
  uint32_t offset_ = 0;
  size_t stride_ = 0;
};
