// Program text (UTF-8) as Qt's strings.
#pragma once

#include <QString>
#include <string>

namespace mirelo {

inline QString ToQt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace mirelo
