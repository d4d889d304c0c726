/*
 * Runs the main window, which keeps an input side and an output side, each with a folder history,
 * a file list and a preview. Choosing a folder updates the history, refills the list and then
 * recomputes which convert buttons are enabled and what the status line says. A single conversion
 * works on the picture already in the input preview; a batch run gets the window itself and calls
 * back to load, convert and show files. Settings are read during construction and written on
 * close. CreateFolderDialog has to be called before the output button can use the folder dialog;
 * until then that button asks for a picture file instead.
 */
#include "ui/Pictra_f.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include "core/settings_file.h"
#include "core/window_texts.h"
#include "platform/ini_file.h"
#include "platform/picture.h"
#include "ui/DirSelect_f.h"
#include "ui/check_list_box.h"
#include "ui/controls.h"
#include "ui/image_pane.h"

namespace mirelo {

namespace {

constexpr const char* kInputDialogFilter = "*.bmp|*.BMP";
constexpr const char* kOutputDialogFilter = "*.jpg|*.JPG";
constexpr const char* kHelpFile = "README.TXT";

}  // namespace

TForm1::TForm1(DialogService& dialogs, std::string settings_path, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), settings_path_(std::move(settings_path)) {
  BuildControls();
  ConnectHandlers();
  // Runs last because FormCreate sets controls that BuildControls has made.
  Run([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

// The dialog has two owners, the unique_ptr and its Qt parent. The member is destroyed before the
// QWidget base deletes its children, and a deleted child leaves its parent's list, so it is
// deleted once.
void TForm1::CreateFolderDialog() { frmDirSelect_ = std::make_unique<TfrmDirSelect>(dialogs_, this); }

void TForm1::ConnectHandlers() {
  // Ties a button to a member function and sends the call through Run, like the other handlers
  // here.
  auto on_click = [this](QAbstractButton* button, void (TForm1::*handler)()) {
    connect(button, &QAbstractButton::clicked, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
  };
  on_click(bbtn_AllCheck, &TForm1::bbtn_AllCheckClick);
  on_click(bbtn_NotAllCheck, &TForm1::bbtn_NotAllCheckClick);
  on_click(bbtn_RevCheck, &TForm1::bbtn_RevCheckClick);
  on_click(spbtn_ImgGrayscale, &TForm1::spbtn_ImgGrayscaleClick);
  on_click(bbtn_InPathSet, &TForm1::bbtn_InPathSetClick);
  on_click(bbtn_OutPathSet, &TForm1::bbtn_OutPathSetClick);
  on_click(bbtn_Conv, &TForm1::bbtn_ConvClick);
  on_click(bbtn_LstConv, &TForm1::bbtn_LstConvClick);
  on_click(bbtn_EquPath1, &TForm1::bbtn_EquPath1Click);
  on_click(bbtn_EquPath2, &TForm1::bbtn_EquPath2Click);
  on_click(bbtn_Help, &TForm1::bbtn_HelpClick);
  on_click(bbtn_Version, &TForm1::bbtn_VersionClick);
  // Exit goes through close, so it reaches closeEvent and saves the settings just as the title bar
  // does.
  connect(bbtn_Exit, &QAbstractButton::clicked, this, &QWidget::close);

  // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so filling a box
  // from code does not start these handlers.
  connect(cmbCnvKind, &QComboBox::activated, this, [this](int) { Run([this] { cmbCnvKindChange(); }); });
  connect(ComboBox1, &QComboBox::activated, this, [this](int row) { Run([this, row] { ComboBox1Change(row); }); });
  connect(ComboBox2, &QComboBox::activated, this, [this](int row) { Run([this, row] { ComboBox2Change(row); }); });

  cklstbox_InFileBox->OnClick = [this] { Run([this] { cklstbox_InFileBoxClick(); }); };
  cklstbox_InFileBox->OnClickCheck = [this] { Run([this] { cklstbox_InFileBoxClickCheck(); }); };
  cklstbox_OutFileBox->OnClick = [this] { Run([this] { cklstbox_OutFileBoxClick(); }); };
}

std::string TForm1::StatusText() const { return status_panel_->text().toStdString(); }

void TForm1::SetStatusText(const std::string& text) { status_panel_->setText(QString::fromStdString(text)); }

void TForm1::FormCreate() {
  setWindowTitle(kProgramTitle);
  bbtn_Conv->setEnabled(false);
  bbtn_LstConv->setEnabled(false);
  EnableCheckButtons(false);
  SetStatusText(texts::kStatusChooseFolders);
  conv_kind_ = kConvKindJpeg;
  cmbCnvKind->setCurrentIndex(0);
  // The boxes are found by object name and stored from zero: ComboBox1 goes to slot 0, the input
  // side, and ComboBox2 to slot 1, the output side. Renaming either control breaks this lookup.
  for (int n = 1; n <= 2; ++n) {
    auto* box = findChild<QComboBox*>(QString("ComboBox%1").arg(n));
    FolderHistoryBoxes_[n - 1] = box;
    histories_[n - 1].Clear();
    box->clear();
    box->setMaxVisibleItems(FolderHistory::kMaxRows);
  }
  spbtn_ImgKaitenNml->setChecked(true);
  // The call returns false here, so this move is skipped, but it also sets the position to 0, 0,
  // which LoadSettings then passes on. The move after LoadSettings is the one that places the
  // window.
  if (ReadRegistryPosition()) move(position_left_, position_top_);
  LoadSettings();
  move(position_left_, position_top_);
  use_folder_dialog_ = true;
}

void TForm1::FormClose() { SaveSettings(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // A settings file that cannot be written is reported, and the window
  // closes all the same: staying open would not make it writable.
  Run([this] { FormClose(); });
  event->accept();
}

// Converting needs a folder on both sides, a selected input row and a loaded picture. The picture
// is tested separately because a row can be selected although its file failed to load. The result
// is returned so that callers can choose the status text from it.
bool TForm1::UpdateConvButton() {
  const bool enabled = !GetFolderHistory(Side::Input, FolderHistory::kCurrentText).empty() &&
                       !GetFolderHistory(Side::Output, FolderHistory::kCurrentText).empty() &&
                       cklstbox_InFileBox->ItemIndex() >= 0 && img_InPicture->Picture().Graphic() != nullptr;
  bbtn_Conv->setEnabled(enabled);
  return enabled;
}

void TForm1::EnableCheckButtons(bool enabled) {
  for (QPushButton* button : {bbtn_AllCheck, bbtn_NotAllCheck, bbtn_RevCheck}) button->setEnabled(enabled);
}

// Mode 0 clears all rows, 1 checks them and 2 inverts them: in mode 2, rows checked, unchecked,
// checked become unchecked, checked, unchecked. The callers then run cklstbox_InFileBoxClickCheck
// to bring the batch button up to date.
void TForm1::SetAllChecks(int mode) {
  for (int row = 0; row < cklstbox_InFileBox->Count(); ++row) {
    const bool checked = mode == 2 ? !cklstbox_InFileBox->Checked(row) : mode == 1;
    cklstbox_InFileBox->SetChecked(row, checked);
  }
}

void TForm1::cmbCnvKindChange() {
  // Stored before the refill, because RefillFileList derives the output mask from conv_kind_. The
  // folder stays the same and just the mask changes.
  conv_kind_ = cmbCnvKind->currentIndex();
  RefillFileList(Side::Output, FileListBox_OutFile.Directory());
}

void TForm1::spbtn_ImgGrayscaleClick() {
  // A checkable button has already switched when clicked is emitted, so this is the new state. The
  // conversion reads the button itself, and the caption and hint are for the user.
  const bool grayscale = spbtn_ImgGrayscale->isChecked();
  spbtn_ImgGrayscale->setText(grayscale ? texts::kGrayscaleCaption : texts::kColourCaption);
  SetHint(spbtn_ImgGrayscale, grayscale ? texts::kGrayscaleHint : texts::kColourHint, true);
}

void TForm1::bbtn_VersionClick() {
  dialogs_.ShowMessage(this, texts::kVersionCaption, VersionMessage(), MessageIcon::Information);
}

void TForm1::bbtn_HelpClick() { dialogs_.OpenDocument(JoinPath(CurrentFolder(), kHelpFile)); }

// Reads the controls at the moment of the call. ConvertSource asks for it anew for each file, so
// no copy of the settings has to be kept in step.
ConversionSettings TForm1::CurrentConversionSettings() const {
  ConversionSettings settings;
  settings.conv_kind = conv_kind_;
  settings.angle =
      RotationAngle(spbtn_ImgKaiten90->isChecked(), spbtn_ImgKaiten180->isChecked(), spbtn_ImgKaiten270->isChecked());
  settings.grayscale = spbtn_ImgGrayscale->isChecked();
  settings.output_folder = GetFolderHistory(Side::Output, FolderHistory::kCurrentText);
  return settings;
}

bool TForm1::CheckOutputFolder() {
  if (!GetFolderHistory(Side::Output, FolderHistory::kCurrentText).empty()) return true;
  dialogs_.ShowMessage(this, texts::kConfirmCaption, texts::kNoOutputFolder, MessageIcon::Warning);
  return false;
}

void TForm1::bbtn_ConvClick() {
  const int row = cklstbox_InFileBox->ItemIndex();
  if (row < 0) return;
  if (!CheckOutputFolder()) return;
  std::string output_path;
  // The picture comes from the input preview and the row text supplies the name, so preview and
  // selection have to belong to the same file. Nothing is shown when ConvertSource returns false.
  if (ConvertSource(cklstbox_InFileBox->RowText(row), output_path)) ShowConverted(output_path);
}

void TForm1::bbtn_LstConvClick() {
  if (!CheckOutputFolder()) return;
  // The run leaves its last file in the source preview, also when it stops
  // at an error; the selected row's file is shown again after it, so that
  // ⇒ ｶﾚﾝﾄ変換 ⇒ converts the file whose name it writes.
  try {
    // The window passes itself as the view, and the run works through the functions from
    // LockButtons to ShowStatus.
    RunBatch(*this);
  } catch (const std::exception&) {
    // The inner try keeps a failed reload from replacing the run's error. Once its handler has
    // ended, the bare throw below passes on the outer exception again.
    try {
      LoadSelectedSource();
    } catch (const std::exception&) {
      // The run's error is the one reported; the preview is left empty.
    }
    throw;
  }
  // After a run without an error, a failed reload is not swallowed but goes on to Run.
  LoadSelectedSource();
}

void TForm1::LoadSelectedSource() {
  const int row = cklstbox_InFileBox->ItemIndex();
  // Without a selected row the preview keeps whatever it held.
  if (row < 0) return;
  try {
    img_InPicture->Picture().LoadFromFile(
        JoinPath(GetFolderHistory(Side::Input, FolderHistory::kCurrentText), cklstbox_InFileBox->RowText(row)));
  } catch (const std::exception&) {
    // An old picture left here could be converted under the new row's name, so the pane is emptied
    // and the button turned off before the error goes on to the caller.
    img_InPicture->Picture().Assign(nullptr);
    bbtn_Conv->setEnabled(false);
    throw;
  }
}

void TForm1::RefreshOutputList() {
  // The folder is read again first, so that a file just written appears among the names.
  FileListBox_OutFile.Update();
  cklstbox_OutFileBox->SetNames(FileListBox_OutFile.Items());
}

// --- The batch run's view of the window.

void TForm1::LockButtons(bool locked) {
  // The run does not return to the event loop, so what the user did
  // meanwhile is still queued. It is delivered now, while the buttons are
  // still off: a click on one of them is dropped there instead of taking
  // effect after the run.
  if (!locked) QCoreApplication::processEvents();
  for (QPushButton* button :
       {bbtn_InPathSet, bbtn_OutPathSet, bbtn_Conv, bbtn_LstConv, bbtn_EquPath1, bbtn_EquPath2, bbtn_Exit})
    button->setEnabled(!locked);
}

// The count comes from the file list, while checks and texts come from the check list box. The two
// have to hold the same rows, which RefillFileList ensures by copying the names over straight
// after reading them.
int TForm1::InputRowCount() const { return static_cast<int>(FileListBox_InFile.Items().size()); }

bool TForm1::InputRowChecked(int row) const { return cklstbox_InFileBox->Checked(row); }

std::string TForm1::InputRowText(int row) const { return cklstbox_InFileBox->RowText(row); }

std::string TForm1::InputFolder() const { return GetFolderHistory(Side::Input, FolderHistory::kCurrentText); }

void TForm1::LoadSource(const std::string& path) {
  img_InPicture->Picture().LoadFromFile(path);
  // repaint draws at once, whereas update would wait for the event loop, to which a batch run does
  // not return between files.
  img_InPicture->repaint();
}

// The input preview is the source and img_TmpPicture the working pane. The path of the written
// file comes back through output_path, for ShowConverted to load.
bool TForm1::ConvertSource(const std::string& source_name, std::string& output_path) {
  return ConvertByKind(ConversionPanes{img_InPicture->Picture(), img_TmpPicture->Picture()}, source_name,
                       CurrentConversionSettings(), output_path);
}

void TForm1::ShowConverted(const std::string& output_path) {
  RefreshOutputList();
  img_OutPicture->Picture().LoadFromFile(output_path);
  img_OutPicture->repaint();
}

void TForm1::ShowStatus(const std::string& text) {
  SetStatusText(text);
  // Drawn at once for the same reason as the previews, or the progress texts of a run would not be
  // seen.
  status_panel_->repaint();
}

// --- Folder histories and file lists.

std::string TForm1::GetFolderHistory(Side side, int index) const { return History(side).Text(index); }

void TForm1::ShowHistory(Side side) {
  const FolderHistory& history = History(side);
  QComboBox* box = HistoryBox(side);
  // Clearing and refilling would emit index changes for half-built states; the blocker holds the
  // box's signals back until the function returns.
  const QSignalBlocker quiet(box);
  box->clear();
  for (const std::string& folder : history.Rows()) box->addItem(QString::fromStdString(folder));
  box->setCurrentIndex(history.Selected());
}

void TForm1::AddFolderHistory(Side side, const std::string& folder) {
  histories_[Index(side)].Add(folder);
  ShowHistory(side);
}

void TForm1::MoveHistoryToTop(Side side, int row) {
  histories_[Index(side)].MoveToTop(row);
  ShowHistory(side);
}

// The input side has a fixed mask, the output side one that follows the conversion kind. If
// reading the folder throws, SetNames is not reached and the box keeps its old names.
void TForm1::RefillFileList(Side side, const std::string& folder) {
  FileList& files = SideFileList(side);
  files.SetDirectory(folder);
  if (side == Side::Input) {
    files.SetMask(kInputMask);
    cklstbox_InFileBox->SetNames(files.Items());
    EnableCheckButtons(true);
  } else {
    files.SetMask(OutputListMask(conv_kind_));
    cklstbox_OutFileBox->SetNames(files.Items());
  }
}

bool TForm1::ChangeFolder(Side side, const std::string& folder) {
  // Saved before the refill, which may already have moved the file list to the new folder when it
  // fails.
  const std::string remembered = SideFileList(side).Directory();
  try {
    RefillFileList(side, folder);
    return true;
  } catch (const EInOutError&) {
    // Going from /a to an unreadable /b, the message names /b, then the list, the history and the
    // shown names are set back to /a. Exceptions of other types are not caught here, and neither
    // is a failure to read /a again.
    ShowInvalidPathMessage(side, folder);
    SideFileList(side).SetDirectory(remembered);
    AddFolderHistory(side, remembered);
    RefillFileList(side, remembered);
    return false;
  }
}

void TForm1::ShowInvalidPathMessage(Side side, const std::string& folder) {
  dialogs_.ShowMessage(this, texts::kConfirmCaption, InvalidPathMessage(side, folder), MessageIcon::Error);
}

void TForm1::ComboBox1Change(int picked_row) {
  HistoryPicked(Side::Input, picked_row);
  // A new folder brings a new set of rows, so whether a batch can start has to be worked out
  // again.
  cklstbox_InFileBoxClickCheck();
}

void TForm1::ComboBox2Change(int picked_row) { HistoryPicked(Side::Output, picked_row); }

void TForm1::HistoryPicked(Side side, int picked_row) {
  const Side other = side == Side::Input ? Side::Output : Side::Input;
  // The picked row is moved first, since the lines below read the folder as the history's current
  // text and not by row number.
  MoveHistoryToTop(side, picked_row);
  ChangeFolder(side, GetFolderHistory(side, FolderHistory::kCurrentText));
  // Emptied before UpdateConvButton, which looks at the input picture; otherwise a picture from
  // the former folder could keep the button on.
  Preview(side)->Picture().Assign(nullptr);
  const bool can_convert = UpdateConvButton();
  // No value means that the status line keeps its present text.
  if (auto status =
          StatusAfterHistoryChange(side, can_convert, GetFolderHistory(other, FolderHistory::kCurrentText).empty(),
                                   cklstbox_InFileBox->ItemIndex() >= 0))
    SetStatusText(*status);
}

void TForm1::bbtn_InPathSetClick() {
  OpenPictureDialog1.FileName.clear();
  OpenPictureDialog1.Filter = kInputDialogFilter;
  OpenPictureDialog1.FileName = dialogs_.ChoosePictureFile(this, OpenPictureDialog1.Filter);
  // An empty name means the box was cancelled, and both sides stay untouched.
  if (OpenPictureDialog1.FileName.empty()) return;
  const std::string folder = FolderOfFile(OpenPictureDialog1.FileName);
  AddFolderHistory(Side::Input, folder);
  // The output side starts out in the input folder; bbtn_OutPathSetClick can change it afterwards.
  // The chosen file serves just to name the folder and is not selected.
  AddFolderHistory(Side::Output, folder);
  RefillFileList(Side::Input, folder);
  RefillFileList(Side::Output, folder);
  bbtn_Conv->setEnabled(false);
  SetStatusText(texts::kStatusChooseFile);
  cklstbox_InFileBoxClickCheck();
}

void TForm1::bbtn_OutPathSetClick() {
  std::string folder;
  if (use_folder_dialog_ && frmDirSelect_) {
    // "." makes the dialog reopen where it was last, and the mask lists files that fit the
    // conversion kind.
    frmDirSelect_->PrepareDialog(texts::kOutputDialogTitle, ".", FolderDialogMask(conv_kind_));
    dialogs_.ShowModal(*frmDirSelect_);
    // The modal result is not needed: the folder is empty after a cancel, and also after the title
    // bar's close box, because "." presets an empty answer.
    folder = frmDirSelect_->SelectedFolder();
    frmDirSelect_->close();
  } else {
    OpenPictureDialog1.FileName.clear();
    OpenPictureDialog1.Filter = kOutputDialogFilter;
    OpenPictureDialog1.FileName = dialogs_.ChoosePictureFile(this, OpenPictureDialog1.Filter);
    if (!OpenPictureDialog1.FileName.empty()) folder = FolderOfFile(OpenPictureDialog1.FileName);
  }
  if (folder.empty()) return;
  AddFolderHistory(Side::Output, folder);
  RefillFileList(Side::Output, folder);
  // Off until UpdateConvButton next finds all its conditions met, for example when an input row is
  // clicked.
  bbtn_Conv->setEnabled(false);
  SetStatusText(texts::kStatusChooseFile);
}

void TForm1::bbtn_EquPath1Click() { SyncFolders(Side::Input); }

void TForm1::bbtn_EquPath2Click() { SyncFolders(Side::Output); }

// Copies the reference side's folder to the other side: with input /a and output /b, bbtn_EquPath1
// makes the output /a and bbtn_EquPath2 makes the input /b. An empty reference or equal folders
// change nothing, and just the button and status are worked out again.
void TForm1::SyncFolders(Side reference) {
  const Side other = reference == Side::Input ? Side::Output : Side::Input;
  const std::string from = GetFolderHistory(reference, FolderHistory::kCurrentText);
  const std::string to = GetFolderHistory(other, FolderHistory::kCurrentText);
  if (!from.empty() && from != to) {
    AddFolderHistory(other, from);
    RefillFileList(other, from);
    Preview(other)->Picture().Assign(nullptr);
  }
  // from and to still hold the folders as they were before the copy, while UpdateConvButton judges
  // the state after it.
  if (auto status = StatusAfterSync(reference, UpdateConvButton(), from, to)) SetStatusText(*status);
}

void TForm1::bbtn_AllCheckClick() {
  SetAllChecks(1);
  cklstbox_InFileBoxClickCheck();
}

void TForm1::bbtn_NotAllCheckClick() {
  SetAllChecks(0);
  cklstbox_InFileBoxClickCheck();
}

void TForm1::bbtn_RevCheckClick() {
  SetAllChecks(2);
  cklstbox_InFileBoxClickCheck();
}

void TForm1::cklstbox_InFileBoxClickCheck() {
  bool any_checked = false;
  // Stops at the first checked row. An empty list leaves any_checked false, so the batch button
  // goes off.
  for (int row = 0; row < cklstbox_InFileBox->Count() && !any_checked; ++row)
    any_checked = cklstbox_InFileBox->Checked(row);
  bbtn_LstConv->setEnabled(any_checked);
}

void TForm1::cklstbox_InFileBoxClick() {
  try {
    LoadSelectedSource();
  } catch (const std::exception&) {
    // LoadSelectedSource has already emptied the preview and turned the button off; here the
    // status follows, and the error is passed on to be reported.
    SetStatusText(texts::kStatusChooseFile);
    throw;
  }
  if (UpdateConvButton()) SetStatusText(texts::kStatusReady);
}

void TForm1::cklstbox_OutFileBoxClick() {
  const int row = cklstbox_OutFileBox->ItemIndex();
  // Without a selected row the output preview stays as it is.
  if (row >= 0)
    img_OutPicture->Picture().LoadFromFile(
        JoinPath(GetFolderHistory(Side::Output, FolderHistory::kCurrentText), cklstbox_OutFileBox->RowText(row)));
}

// --- Settings.

bool TForm1::ReadRegistryPosition() {
  // There is no registry on this platform; the settings file alone decides.
  position_left_ = 0;
  position_top_ = 0;
  return false;
}

void TForm1::LoadSettings() {
  const TIniFile file(settings_path_);
  // The mirelo:: is needed, because inside the class the plain name finds this member function and
  // not the free one.
  const WindowSettings settings = mirelo::LoadSettings(file, position_left_, position_top_);
  position_left_ = settings.left;
  position_top_ = settings.top;
  // The order has to match Index(side): input first, output second.
  const std::vector<std::string>* rows[2] = {&settings.input_folders, &settings.output_folders};
  for (Side side : {Side::Input, Side::Output}) {
    FolderHistory& history = histories_[Index(side)];
    history.Clear();
    for (const std::string& folder : *rows[Index(side)]) history.Append(folder);
    ShowHistory(side);
  }
}

void TForm1::SaveSettings() {
  // x and y include the window frame, as move does, so the saved position puts the window back in
  // the same place.
  position_left_ = x();
  position_top_ = y();
  WindowSettings settings;
  settings.left = position_left_;
  settings.top = position_top_;
  settings.input_folders = History(Side::Input).Rows();
  settings.output_folders = History(Side::Output).Rows();
  TIniFile file(settings_path_);
  mirelo::SaveSettings(file, settings);
}

}  // namespace mirelo
