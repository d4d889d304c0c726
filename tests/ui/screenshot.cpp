// Takes the README's picture of the main window: chooses an input and an
// output folder, checks every input file but one, selects FILE, converts it,
// and saves the window as a PNG file; the window has its designed size, or
// WIDTHxHEIGHT when given. Run it under a display, e.g.
//   xvfb-run -s "-screen 0 1024x768x24" build/tests/ui/ui_screenshot IN OUT FILE shot.png [1000x700]
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>
#include <string>

#include "core/formats.h"
#include "ui/DirSelect_f.h"
#include "ui/Pictra_f.h"
#include "ui/check_list_box.h"
#include "ui/dialog_service.h"
#include "ui/folder_controls.h"
#include "ui/translation.h"

namespace {

// The real boxes, except that the folders are chosen by the program.
class ChosenFolders : public mirelo::QtDialogService {
 public:
  ChosenFolders(std::string input_file, std::string output_folder)
      : input_file_(std::move(input_file)), output_folder_(std::move(output_folder)) {}

  std::string ChoosePictureFile(QWidget*, const std::string&) override { return input_file_; }
  int ShowModal(QDialog& dialog) override {
    auto& folders = static_cast<mirelo::TfrmDirSelect&>(dialog);
    folders.DirListBox1->SetDirectory(output_folder_);
    folders.bbtnOK->click();
    return dialog.result();
  }

 private:
  std::string input_file_;
  std::string output_folder_;
};

}  // namespace

int main(int argc, char* argv[]) {
  int width = 0, height = 0;
  if ((argc != 5 && argc != 6) || (argc == 6 && std::sscanf(argv[5], "%dx%d", &width, &height) != 2)) {
    std::fprintf(stderr, "usage: %s INPUT_FOLDER OUTPUT_FOLDER FILE SHOT.png [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  mirelo::RegisterImageFormats();
  QApplication application(argc, argv);
  QApplication::setApplicationName("Mirelo");
  mirelo::InstallJapaneseTranslation(application);

  ChosenFolders dialogs(std::string(argv[1]) + "/any.bmp", argv[2]);
  mirelo::TForm1 form(dialogs, std::string(argv[2]) + "/screenshot.ini");
  form.CreateFolderDialog();
  if (width > 0 && height > 0) form.resize(width, height);
  form.show();
  form.bbtn_InPathSet->click();
  form.bbtn_OutPathSet->click();
  form.bbtn_AllCheck->click();
  mirelo::TCheckListBox* files = form.cklstbox_InFileBox;
  files->SetChecked(1, false);
  for (int row = 0; row < files->Count(); ++row)
    if (files->RowText(row) == argv[3]) files->SetItemIndex(row);
  form.cklstbox_InFileBoxClick();
  form.bbtn_Conv->click();
  QApplication::processEvents();

  const bool saved = form.grab().toImage().save(argv[4], "PNG");
  mirelo::UnregisterImageFormats();
  return saved ? 0 : 1;
}
