// What the program knows of the display it draws on.
#pragma once

namespace mirelo {

// Bits per pixel of the display: 32 (true colour) until the window program
// measures its screen at start-up, before any thread draws. Tests may
// pretend a palette display.
int ScreenBitsPerPixel();
void SetScreenBitsPerPixel(int bits);
void SetScreenBitsPerPixelForTesting(int bits);

}  // namespace mirelo
