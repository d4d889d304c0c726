// Qt's own Japanese texts, so that standard buttons and dialogs match the
// rest of the window.
#pragma once

class QCoreApplication;

namespace mirelo {

// Loads and installs Qt's Japanese translation; false when it is not
// installed on this machine (Qt's English texts stay then).
bool InstallJapaneseTranslation(QCoreApplication& application);

}  // namespace mirelo
