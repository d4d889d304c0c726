// Row access to bitmaps for colour reduction, import and rendering.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/palette.h"
#include "platform/pixel_rows.h"

namespace mirelo {

// Row access to a bitmap in a pixel format of the caller's choosing.
class TDIB {
 public:
  explicit TDIB(TPixelFormat format) : format_(format) {}
  virtual ~TDIB() = default;
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  TPixelFormat Format() const { return format_; }

 protected:
  TPixelFormat format_;
};

// Hands out the rows of a bitmap in the requested format, counted from the
// top: the bitmap's own rows when it has that format, otherwise each row
// converted as it is asked for (platform/pixel_rows), so that neither the
// caller's bitmap nor its shared pixels ever change and no converted copy of
// the whole picture is made. The bitmap must not change while it is read.
class TDIBReader : public TDIB {
 public:
  TDIBReader(const TBitmap& bitmap, TPixelFormat format);
  // Raises EInvalidGraphicOperation outside the bitmap. The row stays valid
  // until the next call.
  const uint8_t* ScanLine(int row);
  // The colour table the rows index, for paletted formats.
  const TColorTable& Colors() const { return rows_.Colors(); }

  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }

 private:
  const TBitmap& bitmap_;
  TFormatRows rows_;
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
  TBitmap& bitmap_;
  std::unique_ptr<State> state_;
};

// The colour table of an 8-bit picture made from a palette: its first 256
// colours, then black up to 256 entries.
TColorTable EightBitColorTable(const PaletteHandle& palette);

}  // namespace mirelo
