// Progress notifications around a piece of work: a start, whatever the work
// reports, and an end that is sent also when the work fails (with 0 %).
#pragma once

#include <string>

#include "platform/graphic.h"

namespace mirelo {

// `redraw_at_end` is asked for the end notification's redraw flag.
template <typename Redraw, typename Work>
void WithProgress(TGraphic& graphic, TObject* sender, const char* message, Redraw&& redraw_at_end, Work&& work) {
  graphic.Progress(sender, TProgressStage::psStarting, 0, false, TRect{}, message);
  try {
    work();
  } catch (...) {
    graphic.Progress(sender, TProgressStage::psEnding, 0, redraw_at_end(), TRect{}, message);
    throw;
  }
  graphic.Progress(sender, TProgressStage::psEnding, 100, redraw_at_end(), TRect{}, message);
}

}  // namespace mirelo
