// Making the GIF codec known to the picture layer: files ending in ".gif"
// (any case) load as TGIFImage, and the clipboard format "GIF Image" holds
// GIF files. Called once at start-up and at shut-down, while no other
// thread runs (see core/formats.h).
#pragma once

#include "platform/graphic.h"

namespace mirelo {

void RegisterGifFormat();
void UnregisterGifFormat();

// The number of the "GIF Image" clipboard format; 0 before registration.
TClipboardFormat GifClipboardFormat();

}  // namespace mirelo
