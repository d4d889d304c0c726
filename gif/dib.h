// Row access to bitmaps for colour reduction, import and rendering.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/palette.h"

namespace mirelo {

class TDIB {
 public:
  TDIB(TBitmap& bitmap, TPixelFormat format) : bitmap_(bitmap), format_(format) {}
  virtual ~TDIB() = default;
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

 protected:
  TBitmap& bitmap_;
  TPixelFormat format_;
};

// Converts the bitmap in place to the requested format (a visible change to
// the caller's bitmap when the format differs), then hands out its rows,
// counted from the top.
class TDIBReader : public TDIB {
 public:
  TDIBReader(TBitmap& bitmap, TPixelFormat format);
  virtual const uint8_t* ScanLine(int row);
};

// Builds a new 8- or 24-bit bitmap row by row and, when destroyed, hands it to
// the target bitmap. Raises GIFException "Unsupported PixelFormat" for other
// formats and "Invalid image dimensions" for a zero width or height.
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(TBitmap& bitmap, TPixelFormat format, int width, int height, PaletteHandle palette);
  ~TDIBWriter() override;
  uint8_t* ScanLine(int row);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mirelo
