// The window program: registers the picture formats, starts Qt, measures
// the display, starts the main thread's call queue, makes the main window
// and the folder dialog, and runs until the main window closes.
#include <QApplication>
#include <QScreen>

#include "core/formats.h"
#include "core/settings_file.h"
#include "platform/display.h"
#include "ui/Pictra_f.h"
#include "ui/dialog_service.h"
#include "ui/main_thread_calls.h"
#include "ui/translation.h"

int main(int argc, char* argv[]) {
  mirelo::RegisterImageFormats();
  int status = 0;
  {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Mirelo");
    mirelo::InstallJapaneseTranslation(application);
    // The display is measured once, before any window draws: GIF frames are
    // dithered to a fixed palette on a palette display.
    const QScreen* screen = QGuiApplication::primaryScreen();
    mirelo::SetScreenBitsPerPixel(screen != nullptr ? screen->depth() : 32);

    mirelo::QtDialogService dialogs;
    mirelo::QtMainThreadCalls main_thread_calls(dialogs);
    mirelo::TForm1 form(dialogs, mirelo::SettingsFilePath(QCoreApplication::applicationFilePath().toStdString(),
                                                          mirelo::UserConfigHome()));
    form.CreateFolderDialog();
    form.show();
    status = QApplication::exec();
    // Workers end while the windows still exist; no step runs after them.
    main_thread_calls.Shutdown();
  }
  mirelo::UnregisterImageFormats();
  return status;
}
