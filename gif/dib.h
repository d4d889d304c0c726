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

  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
};

// Builds a new 8- or 24-bit bitmap row by row and, when destroyed, hands it to
// the target bitmap. Raises GIFException "Unsupported PixelFormat" for other
// formats and "Invalid image dimensions" for a zero width or height.
// Rows are created zeroed on the first row access; a writer whose rows were
// never touched leaves the target bitmap as it was.
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(TBitmap& bitmap, TPixelFormat format, int width, int height, PaletteHandle palette);
  // Hands the rows over unless Finish did already; skipped while an exception
  // is propagating (the target is about to be discarded).
  ~TDIBWriter() override;
  // Row `row` counted from the top, its bytes in the layout of a bottom-up
  // device-independent bitmap. Raises EInvalidGraphicOperation outside the
  // image.
  uint8_t* ScanLine(int row);
  // Hands the rows built so far to the target bitmap now (the target takes
  // them over, 8-bit pictures with a 256-entry colour table); later row
  // accesses start a new, zeroed image.
  void Finish();

  int Width() const;
  int Height() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mirelo
