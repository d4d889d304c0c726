// The folder dialog's three lists: the drive box (mounted volumes), the
// folder tree and the file list. None of them follows another by itself; the
// dialog carries every change from one to the next.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/file_list.h"

namespace mirelo {

class TDriveComboBox : public QComboBox {
 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);

  // The volume the box shows.
  std::string Drive() const;
  // Shows the volume a folder lies on.
  void SetDriveOf(const std::string& folder);

  // The user picked a volume.
  std::function<void()> OnChange;

 private:
  std::vector<std::string> volumes_;
};

// The folders from the root down to the shown folder, then its sub-folders.
// The owner opens a row's folder when the row is activated (double-click or
// Enter), so that errors reach its handler wrapper.
class TDirectoryListBox : public QListWidget {
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  const std::string& Directory() const { return directory_; }
  // Shows the folder and reports a change; a folder that cannot be read
  // raises EInOutError and the tree stays as it was.
  void SetDirectory(const std::string& folder);
  // The volume of the shown folder.
  std::string Drive() const;
  // Shows the root folder of a volume.
  void SetDrive(const std::string& volume);
  // Re-reads the shown folder and reports a change.
  void Update();
  // Shows the folder of a row.
  void OpenRow(int row);

  std::function<void()> OnChange;

 private:
  std::string directory_;
};

// The files of a folder that match a mask, one name per row; a re-read list
// shows its first rows.
class TFileListBox : public QListWidget {
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  const std::string& Directory() const { return files_.Directory(); }
  void SetDirectory(const std::string& folder);
  const std::string& Mask() const { return files_.Mask(); }
  void SetMask(const std::string& mask);
  // The selected file's full path, or empty.
  std::string FileName() const;

  std::function<void()> OnClick;

 private:
  void Show();

  FileList files_;
};

}  // namespace mirelo
