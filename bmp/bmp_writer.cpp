// Writer for Windows bitmap files: a 14-byte file header, a 40-byte
// information header, the 5-6-5 masks for 16-bit pixels, the colour table of
// paletted images, and the rows bottom-up.
#include <vector>

#include "bmp/bmp_format.h"
#include "platform/byte_writer.h"

namespace mirelo {

void WriteBmpImage(const TBitmapImage& image, TStream& stream) {
  const int bits = BitsPerPixel(image.format);
  const bool bit_fields = image.format == TPixelFormat::pf16bit;
  TColorTable colors = image.colors;
  // A paletted image without colours gets a full table of zero entries, 256 of them for 8 bits,
  // because a colour count of 0 in the header would itself mean 2^bits entries.
  if (IsPaletted(image.format) && colors.empty()) colors.assign(size_t{1} << bits, TRGBQuad{});
  if (!IsPaletted(image.format)) colors.clear();

  const uint32_t masks_size = bit_fields ? 12 : 0;
  const uint32_t table_size = static_cast<uint32_t>(colors.size() * 4);
  // An 8-bit image with 256 colours has its pixels at 14 + 40 + 1024 = 1078, a 5-6-5 image at 14 +
  // 40 + 12 = 66.
  const uint32_t pixel_offset = 14 + 40 + masks_size + table_size;
  const uint64_t pixel_size = image.ByteSize();

  std::vector<uint8_t> head;
  head.reserve(pixel_offset);
  ByteWriter out(head);
  out.U8('B');
  out.U8('M');
  out.U32le(static_cast<uint32_t>(pixel_offset + pixel_size));
  out.U16le(0);
  out.U16le(0);
  out.U32le(pixel_offset);
  out.U32le(40);
  out.U32le(static_cast<uint32_t>(image.width));
  out.U32le(static_cast<uint32_t>(image.height));  // positive: bottom-up
  out.U16le(1);
  out.U16le(static_cast<uint16_t>(bits));
  // 3 announces the masks that follow the header. With 0, a reader takes 16-bit pixels as 5-5-5,
  // which is right for pf15bit only.
  out.U32le(bit_fields ? 3 : 0);
  out.U32le(static_cast<uint32_t>(pixel_size));
  out.U32le(0);  // horizontal resolution
  out.U32le(0);  // vertical resolution
  out.U32le(static_cast<uint32_t>(colors.size()));
  out.U32le(0);
  if (bit_fields) {
    out.U32le(0xF800);
    out.U32le(0x07E0);
    out.U32le(0x001F);
  }
  for (const TRGBQuad& c : colors) {
    out.U8(c.blue);
    out.U8(c.green);
    out.U8(c.red);
    out.U8(0);
  }
  stream.WriteBuffer(head.data(), head.size());

  if (pixel_size == 0) return;
  if (image.bottom_up) {
    stream.WriteBuffer(image.pixels.get(), static_cast<size_t>(pixel_size));
    return;
  }
  // A top-down image is written from its last row up, since the positive height promises the
  // bottom row first. The stride includes the row's padding.
  for (int y = image.height - 1; y >= 0; --y) stream.WriteBuffer(image.Row(y), image.stride);
}

}  // namespace mirelo
