// The folder dialog: preparing it, the lists following each other, the
// preview, making folders, and its two answers.
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>

#include "core/folder_tree.h"
#include "core/window_texts.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/DirSelect_f.h"
#include "ui/controls.h"
#include "ui/folder_controls.h"
#include "ui/image_pane.h"

namespace mirelo::testing {
namespace {

namespace fs = std::filesystem;

// Returns the row texts in list order with surrounding spaces removed, so file rows and folder
// tree rows can both be compared by bare name, whatever padding a row carries.
std::vector<std::string> ListRows(const QListWidget* list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list->count(); ++row) rows.push_back(list->item(row)->text().trimmed().toStdString());
  return rows;
}

class FolderDialogTest : public MainWindowTest {
 protected:
  // The dialog is reached through the main window, so the window is opened first. Each call runs
  // Open() again; a test therefore calls this once and keeps the reference.
  TfrmDirSelect& Dialog() {
    Open();
    return *form_->FolderDialog();
  }
};

TEST_F(FolderDialogTest, ControlsAndSize) {
  TfrmDirSelect& dialog = Dialog();
  for (const char* name : {"DrvCmbBox1", "Panel1", "bbtn_MakeDir", "DirListBox1", "FileListBox1", "bbtnOK",
                           "bbtnCansel", "pnlPictureBox", "imgFilePicture", "StatusBar1"})
    EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(dialog.size(), QSize(476, 249));
  EXPECT_EQ(dialog.font(), form_->font());
  EXPECT_EQ(dialog.bbtnOK->text().toStdString(), "決定");
  EXPECT_TRUE(dialog.bbtnOK->isDefault());
  EXPECT_EQ(dialog.bbtnCansel->text().toStdString(), "キャンセル");
  EXPECT_EQ(dialog.bbtn_MakeDir->text().toStdString(), "フォルダ作成");
  EXPECT_EQ(Hint(dialog.bbtn_MakeDir).toStdString(), "フォルダを作成します");
  EXPECT_EQ(dialog.pnlPictureBox->Caption().toStdString(), "画像");
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FolderDialogTest, PreparingPointsTheListsAtTheStartFolder) {
  // Both "a.jpg" and "B.JPG" would match both halves of the mask used below if case is ignored,
  // which is how a file could be listed twice. The expected order, a before B, ignores case too:
  // plain byte order would put "B.JPG" first.
  const std::string pics = Folder("pics", {"a.jpg", "B.JPG", "c.bmp", "d.png"});
  fs::create_directory(pics + "/sub");
  TfrmDirSelect& dialog = Dialog();
  dialog.PrepareDialog("title", pics, "*.jpg;*.JPG");
  EXPECT_EQ(dialog.windowTitle(), "title");
  EXPECT_EQ(dialog.SelectedFolder(), pics);
  EXPECT_EQ(dialog.DirListBox1->Directory(), pics);
  EXPECT_EQ(dialog.FileListBox1->Directory(), pics);
  EXPECT_EQ(ListRows(dialog.FileListBox1), (std::vector<std::string>{"a.jpg", "B.JPG"})) << "each file once";
  // Only the last row is checked, so the test does not depend on which rows the tree puts above
  // the start folder's child.
  EXPECT_EQ(ListRows(dialog.DirListBox1).back(), "sub");
  // The expected volume is worked out from the mounts of the running machine, so the check holds
  // wherever the test folder lies.
  EXPECT_EQ(dialog.DrvCmbBox1->Drive(), VolumeOf(pics, MountedVolumes()));

  // "." keeps the folder and answers nothing until the user does.
  dialog.PrepareDialog("title", ".", "*.bmp");
  EXPECT_EQ(dialog.SelectedFolder(), "");
  EXPECT_EQ(dialog.DirListBox1->Directory(), pics);
  // The folder stays but the mask is new: of the four files only c.bmp is left.
  EXPECT_EQ(ListRows(dialog.FileListBox1), (std::vector<std::string>{"c.bmp"}));
}

TEST_F(FolderDialogTest, TheFileListFollowsTheTreeAndClicksPreview) {
  const std::string pics = Folder("pics", {"a.bmp", "b.jpg"});
  fs::create_directory(pics + "/sub");
  WriteBitmap(pics + "/sub/deep.bmp", 5, 2, clBlue);
  TfrmDirSelect& dialog = Dialog();
  dialog.PrepareDialog("t", pics, "*.bmp");
  // "sub" is the only child of the start folder and the last row of the tree, hence count() - 1.
  const int sub_row = dialog.DirListBox1->count() - 1;
  // Emitted by hand because the platform and style decide whether a single or a double click
  // activates an item.
  emit dialog.DirListBox1->itemActivated(dialog.DirListBox1->item(sub_row));
  EXPECT_EQ(dialog.DirListBox1->Directory(), pics + "/sub");
  // The mask from PrepareDialog still applies after the move, and a.bmp of the parent folder is
  // gone from the list.
  EXPECT_EQ(ListRows(dialog.FileListBox1), (std::vector<std::string>{"deep.bmp"}));

  dialog.show();
  // Setting the current row does not emit itemClicked, so the signal follows separately. A real
  // click does both.
  dialog.FileListBox1->setCurrentRow(0);
  emit dialog.FileListBox1->itemClicked(dialog.FileListBox1->item(0));
  // Width 5 identifies deep.bmp, written above as 5 × 2.
  EXPECT_EQ(dialog.imgFilePicture->Picture().Width(), 5);
  EXPECT_EQ(dialog.pnlPictureBox->Caption(), "");

  dialog.DrvCmbBox1->setCurrentIndex(dialog.DrvCmbBox1->findText("/"));
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // has to send it.
  emit dialog.DrvCmbBox1->activated(dialog.DrvCmbBox1->currentIndex());
  EXPECT_EQ(dialog.DirListBox1->Directory(), "/");
  EXPECT_TRUE(dialogs_.errors.empty());
}

// Each use of the dialog starts with an empty preview and its file list at
// the top, whatever the previous use showed.
TEST_F(FolderDialogTest, APreparedDialogShowsNothingOfTheLastUse) {
  std::vector<std::string> names;
  // Gives p100.bmp to p139.bmp, enough rows to make the list scroll; the assertion on the scroll
  // bar below confirms it.
  for (int i = 0; i < 40; ++i) names.push_back(Format("p%d.bmp", 100 + i));
  const std::string pics = Folder("pics", names);
  TfrmDirSelect& dialog = Dialog();
  dialog.PrepareDialog("t", pics, "*.bmp");
  dialog.show();
  QApplication::processEvents();
  dialog.FileListBox1->setCurrentRow(39);
  emit dialog.FileListBox1->itemClicked(dialog.FileListBox1->item(39));
  // This and the scroll bar check are assertions because the second half proves nothing unless
  // there was a picture to clear and an offset to reset.
  ASSERT_TRUE(dialog.imgFilePicture->ShowsPicture());
  dialog.FileListBox1->scrollToBottom();
  ASSERT_GT(dialog.FileListBox1->verticalScrollBar()->value(), 0);
  dialog.hide();

  // The mask differs from the first one only in case, so the 40 rows expected below also show that
  // matching ignores case.
  dialog.PrepareDialog("t", ".", "*.BMP");
  dialog.show();
  QApplication::processEvents();
  EXPECT_FALSE(dialog.imgFilePicture->ShowsPicture());
  EXPECT_EQ(dialog.pnlPictureBox->Caption().toStdString(), "画像");
  EXPECT_EQ(dialog.FileListBox1->count(), 40);
  EXPECT_EQ(dialog.FileListBox1->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(dialogs_.errors.empty());
}

// File names get the room the dialog has: a column as wide as the tree's,
// and names longer than that keep their start and their end.
TEST_F(FolderDialogTest, FileNamesHaveRoom) {
  const std::string pics = Folder("pics", {"zz_trunc.png", "zz_trunc_big.png"});
  TfrmDirSelect& dialog = Dialog();
  dialog.PrepareDialog("t", pics, "*.png");
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(dialog.FileListBox1->width(), dialog.DirListBox1->width());
  const QFontMetrics metrics(dialog.FileListBox1->font());
  // Qt's item drawing keeps the focus frame margin plus one pixel free on each side of the text.
  // With a margin of 2 that makes 2 * (2 + 1) = 6 pixels.
  const int text_margins = 2 * (dialog.FileListBox1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
  for (int row = 0; row < dialog.FileListBox1->count(); ++row) {
    const QString name = dialog.FileListBox1->item(row)->text();
    // The viewport is measured, not the list, because the frame and a visible scroll bar take
    // width away from the text.
    EXPECT_GE(dialog.FileListBox1->viewport()->width(), metrics.horizontalAdvance(name) + text_margins)
        << name.toStdString();
  }
  EXPECT_EQ(dialog.FileListBox1->textElideMode(), Qt::ElideMiddle);
}

TEST_F(FolderDialogTest, MakeFolder) {
  const std::string pics = Folder("pics");
  TfrmDirSelect& dialog = Dialog();
  dialog.PrepareDialog("t", pics, "*.jpg");

  // Forbidden characters: the message, and nothing made.
  dialogs_.input_answers = {"a/b", "x*"};
  // Each click uses up one scripted answer, in order: "a/b" fails on the slash, "x*" on the
  // asterisk.
  dialog.bbtn_MakeDir->click();
  dialog.bbtn_MakeDir->click();
  EXPECT_EQ(dialogs_.input_captions, (std::vector<std::string>{"Make Folder Name", "Make Folder Name"}));
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0].caption, "確認");
  EXPECT_EQ(dialogs_.messages[0].text, "下記のいずれかが入っている文字列は指定出来ません\r\r:\\/,?*");
  EXPECT_TRUE(fs::is_empty(pics));

  // Cancel (an empty answer) ends quietly; a new name is made and listed
  // without being opened; an existing name is refused silently.
  dialogs_.input_answers = {"", "新しいフォルダ", "新しいフォルダ"};
  dialog.bbtn_MakeDir->click();
  dialog.bbtn_MakeDir->click();
  EXPECT_TRUE(fs::is_directory(pics + "/新しいフォルダ"));
  EXPECT_EQ(ListRows(dialog.DirListBox1).back(), "新しいフォルダ");
  EXPECT_EQ(dialog.DirListBox1->Directory(), pics);
  // The third answer repeats the name just made. The message count is still the 2 from the
  // forbidden names, as the list is not cleared in between.
  dialog.bbtn_MakeDir->click();
  EXPECT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(FolderDialogTest, AnswersOfTheDialog) {
  const std::string pics = Folder("pics");
  TfrmDirSelect& dialog = Dialog();
  dialog.PrepareDialog("t", pics, "*.jpg");
  dialog.show();
  dialog.bbtnOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.SelectedFolder(), pics);
  EXPECT_FALSE(dialog.isVisible());

  // Preparing sets the selection to the start folder again, so the empty string checked below
  // comes from the cancel button.
  dialog.PrepareDialog("t", pics, "*.jpg");
  dialog.show();
  dialog.bbtnCansel->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.SelectedFolder(), "");

  dialog.PrepareDialog("t", pics, "*.jpg");
  dialog.show();
  dialog.close();
  // Closing leaves the same folder as 決定 does, so SelectedFolder() alone cannot tell the two
  // apart; only キャンセル empties it.
  EXPECT_EQ(dialog.SelectedFolder(), pics) << "the title bar leaves what preparing set";
}

}  // namespace
}  // namespace mirelo::testing
