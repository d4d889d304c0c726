// The picture formats the program reads, registered once at start-up before
// any window or worker thread exists, and withdrawn at shut-down.
#pragma once

namespace mirelo {

void RegisterImageFormats();
void UnregisterImageFormats();

}  // namespace mirelo
