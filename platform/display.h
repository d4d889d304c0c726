// What the program knows of the display it draws on.
#pragma once

namespace mirelo {

// Bits per pixel of the display: 32 (true colour). Tests may pretend a
// palette display.
int ScreenBitsPerPixel();
void SetScreenBitsPerPixelForTesting(int bits);

}  // namespace mirelo
