// TfrmDirSelect: the folder dialog the output 参照 button opens. A drive box,
// a folder tree, the tree folder's image files with a preview, and a button
// that makes a new sub-folder. It is made once, hidden between uses, and
// keeps its folder from one use to the next.
#pragma once

#include <QDialog>
#include <string>
#include <utility>

#include "ui/dialog_service.h"

class QPushButton;
class QStatusBar;

namespace mirelo {

class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TImage;
class TPanel;

class TfrmDirSelect : public QDialog {
 public:
  // Opens centred over `owner` and takes its font.
  TfrmDirSelect(DialogService& dialogs, QWidget* owner);
  ~TfrmDirSelect() override;

  TDriveComboBox* DrvCmbBox1;
  TPanel* Panel1;
  QPushButton* bbtn_MakeDir;
  TDirectoryListBox* DirListBox1;
  TFileListBox* FileListBox1;
  QPushButton* bbtnOK;
  QPushButton* bbtnCansel;
  TPanel* pnlPictureBox;
  TImage* imgFilePicture;
  QStatusBar* StatusBar1;

  // Sets the title, the file mask and the folder the dialog starts on, with
  // an empty preview; a start folder of "." (or empty) keeps the folder it
  // showed last.
  void PrepareDialog(const std::string& title, const std::string& start_folder, const std::string& mask);
  // The folder chosen with 決定; empty after キャンセル.
  const std::string& SelectedFolder() const { return selected_folder_; }

  // Event handlers.
  void DrvCmbBox1Change();
  void DirListBox1Change();
  void FileListBox1Click();
  void bbtnOKClick();
  void bbtnCanselClick();
  void bbtn_MakeDirClick();

 private:
  void BuildControls();
  void ConnectHandlers();
  template <typename Handler>
  void Run(Handler&& handler) {
    RunHandler(dialogs_, this, std::forward<Handler>(handler));
  }

  DialogService& dialogs_;
  std::string selected_folder_;
};

}  // namespace mirelo
