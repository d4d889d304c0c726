/*
 * Builds and runs a modal folder chooser with a drive box, a folder tree, a file list and a
 * picture preview. A change of drive moves the tree, a change in the tree moves the file list, and
 * a click on a file fills the preview. The caller first calls PrepareDialog, then shows the
 * dialog, then reads SelectedFolder, where an empty string means that no folder was chosen. The
 * controls have to exist before ConnectHandlers attaches to them, and the handlers run through
 * Run, which hands them to RunHandler with the dialog service.
 */
#include "ui/DirSelect_f.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/conversion.h"
#include "core/file_list.h"
#include "core/folder_tree.h"
#include "core/window_texts.h"
#include "ui/controls.h"
#include "ui/folder_controls.h"
#include "ui/image_pane.h"

namespace mirelo {

namespace {

constexpr int kClientWidth = 476;
constexpr int kClientHeight = 249;
constexpr const char* kDesignedMask = "*.jpg;*.bmp";

}  // namespace

TfrmDirSelect::TfrmDirSelect(DialogService& dialogs, QWidget* owner) : QDialog(owner), dialogs_(dialogs) {
  if (owner != nullptr) setFont(owner->font());
  setModal(true);
  BuildControls();
  ConnectHandlers();
  // At the first use the dialog shows the folder that is current now.
  Run([this] {
    FileListBox1->SetMask(kDesignedMask);
    DirListBox1->SetDirectory(CurrentFolder());
    // The folder is read back from the tree, so the drive box follows what the tree holds and not
    // the text that was passed in.
    DrvCmbBox1->SetDriveOf(DirListBox1->Directory());
  });
}

TfrmDirSelect::~TfrmDirSelect() = default;

void TfrmDirSelect::BuildControls() {
  setFixedSize(kClientWidth, kClientHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setSpacing(4);

  DrvCmbBox1 = Named(new TDriveComboBox(body), "DrvCmbBox1");
  DirListBox1 = Named(new TDirectoryListBox(body), "DirListBox1");
  FileListBox1 = Named(new TFileListBox(body), "FileListBox1");

  Panel1 = Named(new TPanel(QString(), body), "Panel1");
  Panel1->setFrameStyle(QFrame::NoFrame);
  auto* make_row = new QHBoxLayout(Panel1);
  make_row->setContentsMargins(0, 0, 0, 0);
  bbtn_MakeDir = Named(new QPushButton("フォルダ作成", Panel1), "bbtn_MakeDir");
  SetHint(bbtn_MakeDir, "フォルダを作成します", true);
  make_row->addWidget(bbtn_MakeDir);

  pnlPictureBox = Named(new TPanel(texts::kDialogPaneCaption, body), "pnlPictureBox");
  pnlPictureBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlPictureBox->setLineWidth(2);
  auto* picture_layout = new QVBoxLayout(pnlPictureBox);
  picture_layout->setContentsMargins(2, 2, 2, 2);
  imgFilePicture = Named(new TImage(dialogs_, pnlPictureBox), "imgFilePicture");
  picture_layout->addWidget(imgFilePicture);

  bbtnOK = Named(new QPushButton("決定", body), "bbtnOK");
  bbtnOK->setDefault(true);
  bbtnCansel = Named(new QPushButton("キャンセル", body), "bbtnCansel");
  auto* answer_row = new QHBoxLayout;
  answer_row->addWidget(bbtnOK);
  answer_row->addWidget(bbtnCansel);

  // Left: drive box over the tree; middle: the files; right: make-folder
  // button, preview and the two answers. The right column takes what its
  // buttons need, the tree and the files share the rest equally (long
  // volume names or file names do not widen their column).
  grid->addWidget(DrvCmbBox1, 0, 0);
  // The last four numbers are row, column, row span and column span: the tree covers rows 1 to 3
  // below the drive box, while the file list next to it covers rows 0 to 3.
  grid->addWidget(DirListBox1, 1, 0, 3, 1);
  grid->addWidget(FileListBox1, 0, 1, 4, 1);
  grid->addWidget(Panel1, 0, 2);
  grid->addWidget(pnlPictureBox, 1, 2, 2, 1);
  grid->addLayout(answer_row, 3, 2);
  // Ignored makes the layout disregard the width hints of these three; their vertical policy is
  // kept as it was.
  for (QWidget* shared : std::initializer_list<QWidget*>{DrvCmbBox1, DirListBox1, FileListBox1})
    shared->setSizePolicy(QSizePolicy::Ignored, shared->sizePolicy().verticalPolicy());
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);

  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  outer->addWidget(body, 1);
  outer->addWidget(StatusBar1);
}

void TfrmDirSelect::ConnectHandlers() {
  DrvCmbBox1->OnChange = [this] { Run([this] { DrvCmbBox1Change(); }); };
  DirListBox1->OnChange = [this] { Run([this] { DirListBox1Change(); }); };
  // The activated item is turned into its row number, since OpenRow works on rows.
  connect(DirListBox1, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { Run([this, item] { DirListBox1->OpenRow(DirListBox1->row(item)); }); });
  FileListBox1->OnClick = [this] { Run([this] { FileListBox1Click(); }); };
  connect(bbtnOK, &QPushButton::clicked, this, [this] { Run([this] { bbtnOKClick(); }); });
  connect(bbtnCansel, &QPushButton::clicked, this, [this] { Run([this] { bbtnCanselClick(); }); });
  connect(bbtn_MakeDir, &QPushButton::clicked, this, [this] { Run([this] { bbtn_MakeDirClick(); }); });
}

void TfrmDirSelect::PrepareDialog(const std::string& title, const std::string& start_folder, const std::string& mask) {
  // "." becomes the empty string, so both ways of asking for the last folder skip the block that
  // moves the lists.
  const std::string folder = start_folder == "." ? std::string() : start_folder;
  setWindowTitle(QString::fromStdString(title));
  FileListBox1->SetMask(mask);
  // This presets the answer for a dialog closed without either button. After a start folder of "."
  // it is empty, so a folder chosen in an earlier use is not taken for a new choice.
  selected_folder_ = folder;
  if (!folder.empty()) {
    FileListBox1->SetDirectory(folder);
    DirListBox1->SetDirectory(folder);
    DrvCmbBox1->SetDriveOf(DirListBox1->Directory());
  }
  // A preview from the last use would show a file the list may not hold.
  imgFilePicture->Picture().Assign(nullptr);
  // FileListBox1Click blanks this caption once a picture is loaded, so it has to come back
  // together with the empty preview.
  pnlPictureBox->SetCaption(texts::kDialogPaneCaption);
}

void TfrmDirSelect::DrvCmbBox1Change() {
  // Taken before SetDrive, because the handler below needs the old folder to go back to.
  const std::string previous = DirListBox1->Directory();
  try {
    DirListBox1->SetDrive(DrvCmbBox1->Drive());
  } catch (const std::exception&) {
    // A volume that cannot be read: the tree stays where it was.
    DirListBox1->SetDirectory(previous);
  }
}

void TfrmDirSelect::DirListBox1Change() { FileListBox1->SetDirectory(DirListBox1->Directory()); }

void TfrmDirSelect::FileListBox1Click() {
  const std::string path = FileListBox1->FileName();
  // With no file name there is nothing to load, and the preview and its caption stay as they are.
  if (path.empty()) return;
  imgFilePicture->Picture().LoadFromFile(path);
  pnlPictureBox->SetCaption(QString());
}

void TfrmDirSelect::bbtnOKClick() {
  // Stored before accept, so that the answer is ready when the modal call returns to its caller.
  selected_folder_ = DirListBox1->Directory();
  accept();
}

void TfrmDirSelect::bbtnCanselClick() {
  // The caller tells a cancel by the empty folder, so the answer is wiped even if PrepareDialog
  // had preset one.
  selected_folder_.clear();
  reject();
}

void TfrmDirSelect::bbtn_MakeDirClick() {
  const std::string name = dialogs_.InputBox(this, texts::kMakeFolderCaption, "", "");
  if (name.empty()) return;
  // The check comes before JoinPath, so a refused name does not become part of a path. The user
  // gets a message and has to press the button again.
  if (HasForbiddenChar(name)) {
    dialogs_.ShowMessage(this, texts::kConfirmCaption, texts::kForbiddenFolderName, MessageIcon::None);
    return;
  }
  // The new folder is made inside the folder the tree is on, and the tree is re-read only if
  // MakeFolder reports success.
  if (MakeFolder(JoinPath(DirListBox1->Directory(), name))) DirListBox1->Update();
}

}  // namespace mirelo
