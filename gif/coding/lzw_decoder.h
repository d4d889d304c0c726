// The LZW decompressor of GIF image data (GIF89a, Appendix F): reads the
// Table Based Image Data of one frame and writes its pixel indices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mirelo {

class TStream;

// Receives the decoder's warnings ("Premature end of data": a sub-block cut
// short, or data that stop before the last pixel; "Decoder bit buffer
// under-run"); decoding goes on after each.
using TLZWWarning = std::function<void(const std::string& message)>;

// Decodes one frame's Table Based Image Data, the stream standing on the
// LZW Minimum Code Size byte, into `pixels`: width × height bytes, rows from
// the top, in storage order also when the frame is `interlaced` (the rows
// arrive in the four passes of GIF89a, Appendix E).
//
// The decoder is lenient. Pixels the data do not reach keep `fill` (the
// frame's transparent index, or 0): the stream may end anywhere, the end code
// may come early, the sub-blocks may run out. Surplus data after the last
// pixel are skipped as far as the end code allows: after the last pixel one
// more code is read, and only when that is the end code are the remaining
// sub-blocks skipped up to and including the terminator; otherwise the stream
// is left where the codes ended. Anomalies that decoding survives go to
// `warning` (which may be empty).
//
// Raises GIFException "Circular decoder table entry" for a code table whose
// strings loop, and "Invalid GIF data" for an LZW Minimum Code Size above
// 11 (its clear code would not fit 12-bit codes); in both cases every pixel
// not yet decoded holds `fill`.
//
// Reads ahead in large pieces and sets the stream back to the first byte not
// consumed, so the stream must be seekable.
void ReadFramePixels(TStream& stream, uint8_t* pixels, int width, int height, bool interlaced, uint8_t fill,
                     const TLZWWarning& warning);

}  // namespace mirelo
