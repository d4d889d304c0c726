// The Windows-bitmap codec made known to the picture layer: the format of
// every TBitmap's LoadFromStream and SaveToStream, and ".bmp" in the
// picture-format registry.
#pragma once

namespace mirelo {

// Start-up and shut-down calls, made while no other thread runs. TBitmap's
// file format stays after the shut-down call.
void RegisterBmpFormat();
void UnregisterBmpFormat();

}  // namespace mirelo
