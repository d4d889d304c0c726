/*
 * Fills three Qt lists from the file system and reports user actions and folder changes through
 * plain callbacks. Every folder request on the tree ends in TDirectoryListBox::SetDirectory, which
 * checks the folder, rebuilds the rows and then calls OnChange. The file list keeps folder and
 * mask in files_ and refills its rows after either is set.
 */
#include "ui/folder_controls.h"

#include <dirent.h>

#include <QStyle>

#include "core/conversion.h"
#include "core/folder_tree.h"
#include "platform/exceptions.h"
#include "ui/qt_text.h"

namespace mirelo {

namespace {

constexpr int kIndentPerLevel = 2;  // blanks per tree level

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent), volumes_(MountedVolumes()) {
  for (const std::string& volume : volumes_) addItem(ToQt(volume));
  // Qt sends activated for a user's choice only, so SetDriveOf moves the box without calling
  // OnChange.
  connect(this, &QComboBox::activated, this, [this](int) {
    if (OnChange) OnChange();
  });
}

std::string TDriveComboBox::Drive() const { return currentText().toStdString(); }

void TDriveComboBox::SetDriveOf(const std::string& folder) {
  // A volume not in the box gives index -1, which leaves nothing selected and Drive() empty.
  setCurrentIndex(findText(ToQt(VolumeOf(NormalFolder(folder), volumes_))));
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void TDirectoryListBox::SetDirectory(const std::string& folder) {
  const std::string shown = NormalFolder(folder);
  // Only a folder whose entries can be read is shown.
  DIR* dir = ::opendir(shown.c_str());
  if (dir == nullptr) throw EInOutError(Format("フォルダ %s を開けません", shown.c_str()));
  ::closedir(dir);

  const std::vector<FolderTreeRow> rows = FolderTreeRows(shown);
  const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
  setUpdatesEnabled(false);
  clear();
  int current_row = 0;
  for (const FolderTreeRow& tree_row : rows) {
    // Length alone decides: with /a/b shown, "/", "/a" and "/a/b" have at most 4 characters, while
    // the sub-folder /a/b/c has 6.
    const bool opened = tree_row.path.size() <= shown.size();  // the shown folder and those above it
    auto* item = new QListWidgetItem(opened ? open_icon : closed_icon,
                                     QString(tree_row.depth * kIndentPerLevel, ' ') + ToQt(tree_row.label));
    // The visible text is indented and holds just a label, so OpenRow takes the path from here.
    item->setData(Qt::UserRole, ToQt(tree_row.path));
    addItem(item);
    if (tree_row.current) current_row = count() - 1;
  }
  setCurrentRow(current_row);
  scrollToItem(item(current_row));
  setUpdatesEnabled(true);
  // Set before the callback, so that OnChange already reads the new folder from Directory() and
  // Drive().
  directory_ = shown;
  if (OnChange) OnChange();
}

std::string TDirectoryListBox::Drive() const { return VolumeOf(directory_, MountedVolumes()); }

void TDirectoryListBox::SetDrive(const std::string& volume) { SetDirectory(volume); }

void TDirectoryListBox::Update() { SetDirectory(directory_); }

void TDirectoryListBox::OpenRow(int row) {
  // A row out of range gives null and is ignored. The path is copied out first, because
  // SetDirectory deletes the row's item.
  if (const QListWidgetItem* row_item = item(row)) SetDirectory(row_item->data(Qt::UserRole).toString().toStdString());
}

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Names too long for the column keep their start and their extension.
  setTextElideMode(Qt::ElideMiddle);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
    if (OnClick) OnClick();
  });
}

void TFileListBox::SetDirectory(const std::string& folder) {
  files_.SetDirectory(folder);
  Show();
}

void TFileListBox::SetMask(const std::string& mask) {
  files_.SetMask(mask);
  Show();
}

std::string TFileListBox::FileName() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return "";
  return JoinPath(files_.Directory(), selected.front()->text().toStdString());
}

void TFileListBox::Show() {
  setUpdatesEnabled(false);
  // Clearing also drops the selection, so FileName() is empty until a file is picked again.
  clear();
  for (const std::string& name : files_.Items()) addItem(ToQt(name));
  setUpdatesEnabled(true);
  scrollToTop();
}

}  // namespace mirelo
