// TForm1: the main window. It holds the controls, the output kind, the two
// folder histories and the file lists behind the two check lists; its
// handlers call the window-free code in core/ for the rules and the
// conversions.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/batch_run.h"
#include "core/conversion.h"
#include "core/file_list.h"
#include "core/folder_history.h"
#include "core/window_rules.h"
#include "ui/dialog_service.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace mirelo {

class TCheckListBox;
class TfrmDirSelect;
class TImage;
class TPanel;
class TSplitter;

// The picture-open dialog: a filter ("description|pattern") and the file
// chosen last.
struct TOpenPictureDialog {
  std::string Filter;
  std::string FileName;
};

class TForm1 : public QMainWindow, private BatchHost {
 public:
  // Builds the window and runs FormCreate; the settings file is read from
  // `settings_path`.
  TForm1(DialogService& dialogs, std::string settings_path, QWidget* parent = nullptr);
  ~TForm1() override;

  // Creates the folder dialog, hidden; start-up does this right after the
  // main window.
  void CreateFolderDialog();
  TfrmDirSelect* FolderDialog() const { return frmDirSelect_.get(); }

  // Tool row.
  TPanel* Panel1;
  QPushButton* bbtn_AllCheck;
  QPushButton* bbtn_NotAllCheck;
  QPushButton* bbtn_RevCheck;
  QComboBox* cmbCnvKind;
  QToolButton* spbtn_ImgGrayscale;
  QToolButton* spbtn_ImgKaitenNml;
  QToolButton* spbtn_ImgKaiten90;
  QToolButton* spbtn_ImgKaiten180;
  QToolButton* spbtn_ImgKaiten270;
  QButtonGroup* RotationGroup;   // group 1: one button down
  QButtonGroup* GrayscaleGroup;  // group 2: may be up
  // Input folder row.
  TPanel* Panel2;
  QComboBox* ComboBox1;
  QPushButton* bbtn_InPathSet;
  // Input column.
  TPanel* Panel4;
  QGroupBox* GroupBox1;
  TCheckListBox* cklstbox_InFileBox;
  TSplitter* Splitter3;
  TPanel* Panel7;
  TImage* img_InPicture;
  TSplitter* Splitter1;
  // Middle column.
  TPanel* Panel6;
  QPushButton* bbtn_Conv;
  QPushButton* bbtn_LstConv;
  QPushButton* bbtn_EquPath1;
  QPushButton* bbtn_EquPath2;
  QPushButton* bbtn_Help;
  QPushButton* bbtn_Version;
  QPushButton* bbtn_Exit;
  TImage* img_TmpPicture;
  TSplitter* Splitter2;
  // Output column.
  TPanel* Panel5;
  QGroupBox* GroupBox2;
  TCheckListBox* cklstbox_OutFileBox;
  TSplitter* Splitter4;
  TPanel* Panel8;
  TImage* img_OutPicture;
  // Output folder row and status bar.
  TPanel* Panel3;
  QComboBox* ComboBox2;
  QPushButton* bbtn_OutPathSet;
  QStatusBar* StatusBar1;
  // Non-visual parts.
  FileList FileListBox_InFile;
  FileList FileListBox_OutFile;
  TOpenPictureDialog OpenPictureDialog1;

  // Status panel 0.
  std::string StatusText() const;
  void SetStatusText(const std::string& text);
  int32_t ConvKind() const { return conv_kind_; }
  bool UseFolderDialog() const { return use_folder_dialog_; }

  // Event handlers.
  void FormCreate();
  void FormClose();
  void cmbCnvKindChange();
  void spbtn_ImgGrayscaleClick();
  void bbtn_VersionClick();
  void bbtn_HelpClick();
  void bbtn_ConvClick();
  void bbtn_LstConvClick();
  void ComboBox1Change(int picked_row);
  void ComboBox2Change(int picked_row);
  void bbtn_InPathSetClick();
  void bbtn_OutPathSetClick();
  void bbtn_EquPath1Click();
  void bbtn_EquPath2Click();
  void bbtn_AllCheckClick();
  void bbtn_NotAllCheckClick();
  void bbtn_RevCheckClick();
  void cklstbox_InFileBoxClick();
  void cklstbox_InFileBoxClickCheck();
  void cklstbox_OutFileBoxClick();

  // Enables the current-conversion button exactly when both folders are set,
  // an input row is selected and the source preview holds a picture (it has
  // none after the row's file failed to load); returns the same.
  bool UpdateConvButton();
  void EnableCheckButtons(bool enabled);
  // 0 clears, 1 sets, 2 inverts every check mark of the input list.
  void SetAllChecks(int mode);

  // Folder histories and file lists.
  std::string GetFolderHistory(Side side, int index) const;
  void AddFolderHistory(Side side, const std::string& folder);
  void MoveHistoryToTop(Side side, int row);
  void RefillFileList(Side side, const std::string& folder);
  bool ChangeFolder(Side side, const std::string& folder);
  void ShowInvalidPathMessage(Side side, const std::string& folder);
  const FolderHistory& History(Side side) const { return histories_[Index(side)]; }

  // Settings.
  const std::string& SettingsFileName() const { return settings_path_; }
  bool ReadRegistryPosition();
  void LoadSettings();
  void SaveSettings();

  // The conversion settings the controls give now.
  ConversionSettings CurrentConversionSettings() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  static int Index(Side side) { return side == Side::Input ? 0 : 1; }

  void BuildControls();
  void BuildToolRow(QWidget* parent);
  void BuildFolderRows();
  void BuildColumns(QWidget* parent);
  void ConnectHandlers();
  // Runs a handler inside the error-box wrapper.
  template <typename Handler>
  void Run(Handler&& handler);

  QComboBox* HistoryBox(Side side) const { return FolderHistoryBoxes_[Index(side)]; }
  FileList& SideFileList(Side side) { return side == Side::Input ? FileListBox_InFile : FileListBox_OutFile; }
  // The source preview for the input side, the result preview for the output side.
  TImage* Preview(Side side) const { return side == Side::Input ? img_InPicture : img_OutPicture; }
  // A history row picked by the user: the side shows that folder.
  void HistoryPicked(Side side, int picked_row);
  // Makes the other side's folder equal to the reference side's.
  void SyncFolders(Side reference);
  // Shows a history's rows and selection in its drop-down list.
  void ShowHistory(Side side);
  // Refuses a conversion while no output folder is chosen; true when one is.
  bool CheckOutputFolder();
  // Loads the selected input row's file into the source preview. A file
  // that does not load leaves the preview empty and ⇒ ｶﾚﾝﾄ変換 ⇒ off, so the
  // previous picture is never written under this file's name.
  void LoadSelectedSource();
  // Re-reads the output folder into the output list.
  void RefreshOutputList();

  // BatchHost.
  void LockButtons(bool locked) override;
  int InputRowCount() const override;
  bool InputRowChecked(int row) const override;
  std::string InputRowText(int row) const override;
  std::string InputFolder() const override;
  void LoadSource(const std::string& path) override;
  bool ConvertSource(const std::string& source_name, std::string& output_path) override;
  void ShowConverted(const std::string& output_path) override;
  void ShowStatus(const std::string& text) override;

  DialogService& dialogs_;
  std::string settings_path_;
  QLabel* status_panel_ = nullptr;
  QComboBox* FolderHistoryBoxes_[2] = {nullptr, nullptr};
  FolderHistory histories_[2];
  int32_t conv_kind_ = kConvKindJpeg;
  int32_t position_left_ = 0;
  int32_t position_top_ = 0;
  bool use_folder_dialog_ = false;
  std::unique_ptr<TfrmDirSelect> frmDirSelect_;
};

template <typename Handler>
void TForm1::Run(Handler&& handler) {
  RunHandler(dialogs_, this, std::forward<Handler>(handler));
}

}  // namespace mirelo
