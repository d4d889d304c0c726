/*
 * Looks for qtbase_ja in Qt's own translations folder and installs it for the whole application.
 */
#include "ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace mirelo {

bool InstallJapaneseTranslation(QCoreApplication& application) {
  // The application owns it, since installing keeps only the pointer.
  auto* translator = new QTranslator(&application);
  if (!translator->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace mirelo
