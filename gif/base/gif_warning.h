// The codec's warnings: what it reports and goes on after.
#pragma once

#include <functional>
#include <string>

#include "platform/graphic.h"

namespace mirelo {

// Receives the codec's warnings: (sender, severity, message). Warnings never
// stop an operation.
using TGIFWarning = std::function<void(TObject* sender, int severity, const std::string& message)>;

}  // namespace mirelo
