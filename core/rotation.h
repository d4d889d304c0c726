// Rotation of the bitmap an image pane holds, clockwise as shown on screen.
#pragma once

#include "platform/picture.h"

namespace mirelo {

// Replaces the pane's bitmap by a copy turned by 90, 180 or 270 degrees, in
// the display's true-colour format (a palette is not kept). Other angles
// leave the pane alone.
void RotateImage(TPicture& pane, int angle);

}  // namespace mirelo
