// The main window on the offscreen platform: start-up, toggles, folder
// histories, file lists, sync and check-mark buttons, previews, help,
// version and the settings file.
#include <QButtonGroup>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>

#include "core/window_texts.h"
#include "platform/ini_file.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/DirSelect_f.h"
#include "ui/controls.h"
#include "ui/folder_controls.h"
#include "ui/image_pane.h"

namespace mirelo::testing {
namespace {

namespace fs = std::filesystem;

// The fixture writes no settings file, so everything checked here is the state the window gives
// itself: the designed size, position 0,0, empty folder histories and the first conversion kind.
TEST_F(MainWindowTest, FirstStart) {
  TForm1& form = Open();
  EXPECT_EQ(form.windowTitle().toStdString(), "Mirelo  Bmp⇒(Jpg or Png or Gif)");
  EXPECT_EQ(form.size(), QSize(544, 385));
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  EXPECT_EQ(QFontInfo(form.font()).family(), "IPAPGothic");
  EXPECT_EQ(form.font().pixelSize(), 12);
  // With no folder chosen there are no rows to mark or convert. Choosing an input folder enables
  // the marking buttons, while the two conversion buttons also wait for a selected row or a check
  // mark.
  for (QWidget* off : std::initializer_list<QWidget*>{form.bbtn_Conv, form.bbtn_LstConv, form.bbtn_AllCheck,
                                                      form.bbtn_NotAllCheck, form.bbtn_RevCheck})
    EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
  EXPECT_TRUE(form.spbtn_ImgKaitenNml->isChecked());
  EXPECT_EQ(form.cmbCnvKind->currentText().toStdString(), "BMP → JPG");
  EXPECT_EQ(form.ConvKind(), 0);
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFolders);
  for (QComboBox* box : {form.ComboBox1, form.ComboBox2}) {
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->currentText(), "");
    EXPECT_EQ(box->maxVisibleItems(), 10);
    EXPECT_FALSE(box->isEditable());
  }
  EXPECT_EQ(form.cklstbox_InFileBox->Count(), 0);
  EXPECT_TRUE(form.UseFolderDialog());
  // The file list already points at the process's current folder, although both histories are
  // empty. SetUp changes into start_folder_ before the form is built, and this is the folder an
  // invalid history pick falls back to.
  EXPECT_EQ(form.FileListBox_InFile.Directory(), start_folder_);
  EXPECT_EQ(form.FileListBox_InFile.Mask(), "*.*");
  EXPECT_EQ(form.SettingsFileName(), settings_path_);
}

// findChild matches the object name and searches all descendants, so a control may move to another
// panel without failing here, but a changed object name fails and is reported by the streamed
// name.
TEST_F(MainWindowTest, ControlsCarryTheirNamesCaptionsAndHints) {
  TForm1& form = Open();
  // clang-format off
  const char* names[] = {
      "Panel1", "bbtn_AllCheck", "bbtn_NotAllCheck", "bbtn_RevCheck", "cmbCnvKind", "spbtn_ImgGrayscale",
      "spbtn_ImgKaitenNml", "spbtn_ImgKaiten90", "spbtn_ImgKaiten180", "spbtn_ImgKaiten270", "Panel2", "ComboBox1",
      "bbtn_InPathSet", "Panel4", "GroupBox1", "cklstbox_InFileBox", "Splitter3", "Panel7", "img_InPicture",
      "Splitter1", "Splitter2", "Panel6", "bbtn_Conv", "bbtn_LstConv", "bbtn_EquPath1", "bbtn_EquPath2",
      "bbtn_Help", "bbtn_Version", "bbtn_Exit", "img_TmpPicture", "Panel5", "GroupBox2", "cklstbox_OutFileBox",
      "Splitter4", "Panel8", "img_OutPicture", "Panel3", "ComboBox2", "bbtn_OutPathSet", "StatusBar1",
  };
  // clang-format on
  for (const char* name : names) EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;

  EXPECT_EQ(form.bbtn_Conv->text().toStdString(), "⇒ ｶﾚﾝﾄ変換 ⇒");
  EXPECT_EQ(form.bbtn_LstConv->text().toStdString(), "⇒ 一括変換 ⇒");
  // The caption begins with U+3000, the ideographic space. It is part of the text, and an ordinary
  // space in its place would fail the comparison.
  EXPECT_EQ(form.Panel2->Caption().toStdString(), "\u3000読み込み場所");
  EXPECT_EQ(form.Panel3->Caption().toStdString(), "\u3000出力場所");
  EXPECT_EQ(form.Panel7->Caption().toStdString(), "変換前の画像");
  EXPECT_EQ(form.Panel8->Caption().toStdString(), "変更後の画像");
  EXPECT_EQ(form.GroupBox1->title(), "Read");
  EXPECT_EQ(form.GroupBox2->title(), "Write");
  EXPECT_FALSE(form.img_TmpPicture->isVisible());
  // In an exclusive group, checking one button releases the others, and a click cannot release the
  // checked one. The grayscale button has to go up again on a second click, so its group must not
  // be exclusive.
  EXPECT_TRUE(form.RotationGroup->exclusive());
  EXPECT_FALSE(form.GrayscaleGroup->exclusive());

  // Tooltips on the kind list, the toggles and the check-list buttons only.
  EXPECT_EQ(form.cmbCnvKind->toolTip().toStdString(), "変換方法を切り換えます");
  EXPECT_EQ(form.spbtn_ImgKaiten90->toolTip().toStdString(), "画像を９０度回転させて変換します");
  EXPECT_EQ(form.bbtn_AllCheck->toolTip().toStdString(), "全て選択");
  EXPECT_EQ(form.bbtn_RevCheck->toolTip().toStdString(), "反転");
  // The conversion buttons do have a hint text, but it is read through Hint() and must not turn up
  // as a tooltip.
  EXPECT_TRUE(form.bbtn_Conv->toolTip().isEmpty());
  EXPECT_EQ(Hint(form.bbtn_Conv).toStdString(), "[変換前の画像]に表示されているファイルを出力場所に変換します");
  EXPECT_TRUE(form.bbtn_LstConv->toolTip().isEmpty());
  EXPECT_EQ(Hint(form.bbtn_LstConv).toStdString(), "チェックされている画像を出力場所に一括変換します");
}

TEST_F(MainWindowTest, RotationButtonsAreOneGroupAndGrayscaleTogglesItsCaption) {
  TForm1& form = Open();
  form.spbtn_ImgKaiten180->click();
  EXPECT_FALSE(form.spbtn_ImgKaitenNml->isChecked());
  EXPECT_EQ(form.CurrentConversionSettings().angle, 180);
  // The second click lands on the button that is already down. The exclusive group keeps it
  // checked, so one rotation stays chosen and the angle remains defined.
  form.spbtn_ImgKaiten180->click();
  EXPECT_TRUE(form.spbtn_ImgKaiten180->isChecked()) << "a group-1 button cannot be pressed up";

  QToolButton* gray = form.spbtn_ImgGrayscale;
  EXPECT_EQ(gray->text().toStdString(), "カ");
  // The caption and the tooltip name the mode now in force, not the one a click would bring: カ for
  // colour while the button is up, モ for monochrome while it is down.
  gray->click();
  EXPECT_TRUE(form.CurrentConversionSettings().grayscale);
  EXPECT_EQ(gray->text().toStdString(), "モ");
  EXPECT_EQ(gray->toolTip().toStdString(), "256階調モノクロで出力します");
  gray->click();
  EXPECT_FALSE(gray->isChecked());
  EXPECT_EQ(gray->text().toStdString(), "カ");
  EXPECT_EQ(gray->toolTip().toStdString(), "カラーで出力します（通常）");
}

TEST_F(MainWindowTest, InputReferenceSetsBothFolders) {
  TForm1& form = Open();
  const std::string pics = Folder("Pics", {"b.BMP", "a.bmp", "C.bmp", "x.jpg", "y.JPG", "z.png"});
  // The chooser answers with a file, but only its folder is taken over. a.bmp does not become the
  // selected row, which is why the single conversion stays disabled and the status text still asks
  // for a file.
  ChooseInputFolder(pics, "a.bmp");
  EXPECT_EQ(dialogs_.file_filters, (std::vector<std::string>{"*.bmp|*.BMP"}));
  EXPECT_EQ(form.ComboBox1->currentText().toStdString(), pics);
  EXPECT_EQ(form.ComboBox2->currentText().toStdString(), pics);
  // The order ignores case: a plain byte comparison would put C.bmp first, since 'C' is 67 and 'a'
  // is 97. Extensions match in both cases too, and z.png belongs to neither list while the kind is
  // JPG.
  EXPECT_EQ(Rows(form.cklstbox_InFileBox), (std::vector<std::string>{"a.bmp", "b.BMP", "C.bmp"}));
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"x.jpg", "y.JPG"}));
  EXPECT_FALSE(form.bbtn_Conv->isEnabled());
  EXPECT_FALSE(form.bbtn_LstConv->isEnabled());
  EXPECT_TRUE(form.bbtn_AllCheck->isEnabled());
  EXPECT_TRUE(form.bbtn_RevCheck->isEnabled());
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFile);
  EXPECT_EQ(CurrentFolder(), pics) << "reading a folder makes it current";

  // Cancelling the chooser changes nothing.
  form.bbtn_InPathSet->click();
  // No new answer was queued for this second click, and the history still holds the one folder
  // from the first choice.
  EXPECT_EQ(form.ComboBox1->count(), 1);
  EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(MainWindowTest, ChangingTheKindReListsTheOutputFolder) {
  TForm1& form = Open();
  const std::string in = Folder("in", {"a.bmp"});
  const std::string out = Folder("out", {"a.jpg", "b.png", "c.gif", "D.PNG", "e.JPG"});
  ChooseInputFolder(in, "a.bmp");
  form.bbtn_EquPath2->click();  // nothing: the folders are equal
  // The dialog runs inside the button's click, so the script that plays the user must be in place
  // before the click. When the click returns, the dialog is closed and its result is already in
  // the lists.
  dialogs_.modal_script = [&](QDialog&) {
    form.FolderDialog()->DirListBox1->SetDirectory(out);
    form.FolderDialog()->bbtnOK->click();
  };
  form.bbtn_OutPathSet->click();
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"a.jpg", "e.JPG"}));
  // Pick sets the row and then emits activated itself, because Qt sends that signal only for a
  // user's choice and not for setCurrentIndex.
  Pick(form.cmbCnvKind, 1);
  EXPECT_EQ(form.ConvKind(), 1);
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"b.png", "D.PNG"}));
  Pick(form.cmbCnvKind, 2);
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"c.gif"}));
  // c.gif is one byte, not a GIF: its click shows the reader's error and the
  // window goes on.
  ClickRow(form.cklstbox_OutFileBox, 0);
  EXPECT_EQ(dialogs_.errors, (std::vector<std::string>{"Premature end of data"}));
  EXPECT_FALSE(form.img_OutPicture->ShowsPicture());
  Pick(form.cmbCnvKind, 0);
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"a.jpg", "e.JPG"}));
  // The changes of kind re-list the output side only. The input list and the chosen output folder
  // come through all of them, and through the failed preview, unchanged.
  EXPECT_EQ(Rows(form.cklstbox_InFileBox), (std::vector<std::string>{"a.bmp"}));
  EXPECT_EQ(form.ComboBox2->currentText().toStdString(), out);
}

TEST_F(MainWindowTest, HistoryKeepsTenFoldersAndMovesAPickedRowUp) {
  TForm1& form = Open();
  std::vector<std::string> folders;
  for (int i = 0; i < 11; ++i) {
    folders.push_back(Folder(Format("f%d", i), {Format("p%d.bmp", i)}));
    // The default answer names chosen.bmp, which is never created; the folder part is all that
    // counts. Each choice enters the folder in both histories.
    ChooseInputFolder(folders.back());
  }
  std::vector<std::string> want;
  // Eleven folders go in, the newest on top, and ten are kept. Rows 0 to 9 therefore hold
  // folders[10] down to folders[1], and folders[0] has fallen off the end.
  for (int i = 10; i >= 1; --i) want.push_back(folders[static_cast<size_t>(i)]);
  EXPECT_EQ(Rows(form.ComboBox1), want) << "the oldest folder is dropped";
  EXPECT_EQ(Rows(form.ComboBox2), want);
  EXPECT_EQ(form.ComboBox1->currentIndex(), 0);

  // Row r holds folders[10 - r], so row 3 is folders[7]. The pick moves that row instead of adding
  // a copy: the order becomes 10's place taken by 7, then 10, 9, 8, 6 and on down to 1, still ten
  // rows.
  Pick(form.ComboBox1, 3);  // folders[7]
  want.erase(want.begin() + 3);
  want.insert(want.begin(), folders[7]);
  EXPECT_EQ(Rows(form.ComboBox1), want);
  EXPECT_EQ(form.ComboBox1->currentText().toStdString(), folders[7]);
  EXPECT_EQ(Rows(form.cklstbox_InFileBox), (std::vector<std::string>{"p7.bmp"}));
  // The 参照 button sets both sides, but a pick from the input history changes the input side alone.
  EXPECT_EQ(form.ComboBox2->currentText().toStdString(), folders[10]) << "the output side is not touched";
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFile);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(MainWindowTest, AnInvalidHistoryFolderFallsBackToTheFolderShownBefore) {
  const std::string gone = temp_ / "gone";
  const std::string pics = Folder("pics", {"a.bmp"});
  // SetUp has already created this folder and made it current. Folder() accepts an existing
  // directory, so the call only adds the two files that the fallback will list.
  Folder("start", {"s1.bmp", "s2.bmp"});
  // The settings must be on disk before Open(), which builds the form that reads them. The folder
  // in `gone` is never created.
  WriteText(settings_path_, "[InPath]\nPath000=" + gone + "\nPath001=" + pics + "\n[OutPath]\nPath000=" + gone + "\n");
  TForm1& form = Open();
  EXPECT_EQ(Rows(form.ComboBox1), (std::vector<std::string>{gone, pics}));
  // Loading fills the histories without choosing a row, and without checking that the folders
  // exist. The check comes when the user picks one.
  EXPECT_EQ(form.ComboBox1->currentIndex(), -1);

  Pick(form.ComboBox1, 0);
  // ASSERT stops the test here if the box did not appear, since the next lines index into the
  // messages.
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "確認");
  EXPECT_EQ(dialogs_.messages[0].text, "読み込み場所は無効なパス名です\r「" + gone + "」");
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::Error);
  // The folder the program started in comes back on top and is listed.
  EXPECT_EQ(Rows(form.ComboBox1), (std::vector<std::string>{start_folder_, gone, pics}));
  // The invalid folder is not removed from the history. It stays below the start folder, which is
  // added on top as a new row.
  EXPECT_EQ(form.ComboBox1->currentText().toStdString(), start_folder_);
  EXPECT_EQ(Rows(form.cklstbox_InFileBox), (std::vector<std::string>{"s1.bmp", "s2.bmp"}));
  // The input side now has a folder and the output side has none, so the status text asks for the
  // output.
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseOutput);

  // The output side the same way, with its own text.
  Pick(form.ComboBox2, 0);
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].text, "出力先は無効なパス名です\r「" + gone + "」");
  EXPECT_EQ(form.ComboBox2->currentText().toStdString(), start_folder_);
  EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(MainWindowTest, CheckMarkButtonsAndTheBatchButtonsRule) {
  TForm1& form = Open();
  ChooseInputFolder(Folder("pics", {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));
  TCheckListBox* list = form.cklstbox_InFileBox;
  // ToggleCheck clicks the row to select it and then presses space. The click must leave the mark
  // alone: if it flipped the mark as well, the key would flip it back and row 1 would end up
  // unchecked.
  ToggleCheck(list, 1);
  EXPECT_EQ(Checks(list), (std::vector<bool>{false, true, false, false}));
  EXPECT_TRUE(form.bbtn_LstConv->isEnabled()) << "a check mark enables the batch";
  ToggleCheck(list, 3);
  // Rows 1 and 3 are marked at this point, so the inversion leaves rows 0 and 2. The batch button
  // follows whether at least one mark exists, not which rows carry it, and stays enabled.
  form.bbtn_RevCheck->click();
  EXPECT_EQ(Checks(list), (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(form.bbtn_LstConv->isEnabled());
  form.bbtn_NotAllCheck->click();
  EXPECT_EQ(Checks(list), (std::vector<bool>(4, false)));
  EXPECT_FALSE(form.bbtn_LstConv->isEnabled());
  form.bbtn_AllCheck->click();
  EXPECT_EQ(Checks(list), (std::vector<bool>(4, true)));
  EXPECT_TRUE(form.bbtn_LstConv->isEnabled());
}

TEST_F(MainWindowTest, SyncButtons) {
  TForm1& form = Open();
  const std::string a = Folder("a", {"a1.bmp", "a.jpg"});
  const std::string b = Folder("b", {"b1.bmp", "b2.bmp", "b.jpg"});

  // Neither folder set: only the status text.
  form.bbtn_EquPath1->click();
  form.bbtn_EquPath2->click();
  EXPECT_EQ(form.ComboBox1->count() + form.ComboBox2->count(), 0);
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFolders);

  // This sets both sides to a. The folder dialog below then moves only the output side to b, which
  // gives the two sync buttons different folders to work on.
  ChooseInputFolder(a);
  dialogs_.modal_script = [&](QDialog&) {
    form.FolderDialog()->DirListBox1->SetDirectory(b);
    form.FolderDialog()->bbtnOK->click();
  };
  form.bbtn_OutPathSet->click();
  // Puts a picture into the result pane without reading a file, so that the final sync has
  // something to empty.
  form.img_OutPicture->Picture().Bitmap().SetSize(2, 2);

  // ↓同期(下基準)↑: the input side takes the output folder.
  form.bbtn_EquPath2->click();
  EXPECT_EQ(form.ComboBox1->currentText().toStdString(), b);
  EXPECT_EQ(Rows(form.ComboBox1), (std::vector<std::string>{b, a}));
  EXPECT_EQ(Rows(form.cklstbox_InFileBox), (std::vector<std::string>{"b1.bmp", "b2.bmp"}));
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFile);

  // ↑同期(上基準)↓ with equal folders changes no list.
  ClickRow(form.cklstbox_InFileBox, 1);
  EXPECT_TRUE(form.bbtn_Conv->isEnabled());
  form.bbtn_EquPath1->click();
  EXPECT_EQ(form.cklstbox_InFileBox->ItemIndex(), 1);
  EXPECT_EQ(Rows(form.ComboBox2), (std::vector<std::string>{b, a})) << "the 参照 choice of a is still row 1";

  // Back to a through the input history, then sync the output side to it.
  Pick(form.ComboBox1, 1);
  form.bbtn_EquPath1->click();
  EXPECT_EQ(form.ComboBox2->currentText().toStdString(), a);
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"a.jpg"}));
  EXPECT_FALSE(form.img_OutPicture->ShowsPicture()) << "the result preview is emptied";
  EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(MainWindowTest, RowClicksLoadThePreviews) {
  TForm1& form = Open();
  // Folder() numbers the sizes from 2 upwards, so a.bmp is 2 × 3 and b.bmp is 3 × 4. The width
  // alone then tells which file a pane shows.
  const std::string pics = Folder("pics", {"a.bmp", "b.bmp"});
  // The file must exist before the folder is chosen, or it would not be listed. Sorted by name it
  // becomes row 2.
  WriteText(pics + "/c.bmp", "not a bitmap");
  ChooseInputFolder(pics);
  EXPECT_FALSE(form.img_InPicture->ShowsPicture());

  ClickRow(form.cklstbox_InFileBox, 1);
  EXPECT_EQ(form.img_InPicture->Picture().Width(), 3);  // b.bmp is 3 × 4
  EXPECT_TRUE(form.bbtn_Conv->isEnabled());
  EXPECT_EQ(form.StatusText(), texts::kStatusReady);

  // A file that cannot be decoded: the error box, and the pane no longer
  // shows b.bmp, whose picture is not c.bmp's.
  ClickRow(form.cklstbox_InFileBox, 2);
  EXPECT_EQ(dialogs_.errors, (std::vector<std::string>{"ビットマップイメージが不正です"}));
  EXPECT_FALSE(form.img_InPicture->ShowsPicture());

  // Keyboard moves and mouse drags select rows as clicks do.
  ClickRow(form.cklstbox_InFileBox, 1);
  // The key moves the selection from row 1 to row 0, so the narrower a.bmp replaces b.bmp. The
  // drag then goes from row 0 back to row 1.
  QTest::keyClick(form.cklstbox_InFileBox, Qt::Key_Up);
  EXPECT_EQ(form.img_InPicture->Picture().Width(), 2);
  DragOverRows(form.cklstbox_InFileBox, 0, 1);
  EXPECT_EQ(form.cklstbox_InFileBox->ItemIndex(), 1);
  EXPECT_EQ(form.img_InPicture->Picture().Width(), 3);
  // The recorded errors add up over the test, so a count of one shows that the loads after the
  // broken file raised none.
  EXPECT_EQ(dialogs_.errors.size(), 1u);
}

// A list refilled with another folder's files opens at its top, not where
// the previous folder's list was scrolled to.
TEST_F(MainWindowTest, ARefilledListStartsAtItsTop) {
  TForm1& form = Open();
  auto long_folder = [this](const std::string& name) {
    std::vector<std::string> files;
    // Makes 40 bitmaps and 40 jpg files, enough to overflow both lists. Counting from 100 gives
    // every number three digits, so the order by name is also the order by number.
    for (int i = 0; i < 40; ++i)
      for (const char* extension : {"bmp", "jpg"}) files.push_back(Format("%s%d.%s", name.c_str(), 100 + i, extension));
    return Folder(name, files);
  };
  const std::string first = long_folder("first");
  const std::string second = long_folder("second");
  ChooseInputFolder(first);
  // Pending events are handled first so that the lists have laid out their new rows and the scroll
  // bars know their range.
  QApplication::processEvents();
  for (TCheckListBox* list : {form.cklstbox_InFileBox, form.cklstbox_OutFileBox}) {
    list->scrollToBottom();
    // Without a list that has really scrolled, the check for zero after the refill would prove
    // nothing.
    ASSERT_GT(list->verticalScrollBar()->value(), 0) << list->objectName().toStdString();
  }

  ChooseInputFolder(second);  // refills both lists
  QApplication::processEvents();
  for (TCheckListBox* list : {form.cklstbox_InFileBox, form.cklstbox_OutFileBox}) {
    EXPECT_EQ(list->verticalScrollBar()->value(), 0) << list->objectName().toStdString();
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 0) << list->objectName().toStdString();
  }
}

// The room a larger window gains goes to the lists and previews, the
// buttons keep their width; the splitter between a side and the buttons
// moves room between the two sides.
TEST_F(MainWindowTest, TheListsAndPreviewsTakeTheRoomOfALargerWindow) {
  TForm1& form = Open();
  const QSize button = form.bbtn_Conv->size();
  EXPECT_EQ(form.Panel4->width(), 205);
  EXPECT_EQ(form.Panel5->width(), 205);
  // These controls share the width a larger window gains, half for each side. From 544 to 1000
  // that is 456 pixels, so each grows by 228 and each side panel goes from 205 to 433.
  const std::vector<QWidget*> grown = {form.cklstbox_InFileBox, form.img_InPicture, form.cklstbox_OutFileBox,
                                       form.img_OutPicture};
  std::vector<int> designed_widths;
  for (QWidget* control : grown) designed_widths.push_back(control->width());
  const int designed_preview_height = form.img_InPicture->height();

  form.resize(1000, 700);
  QApplication::processEvents();
  EXPECT_EQ(form.bbtn_Conv->size(), button);
  EXPECT_EQ(form.Panel4->width(), form.Panel5->width());
  for (size_t i = 0; i < grown.size(); ++i)
    EXPECT_EQ(grown[i]->width(), designed_widths[i] + (1000 - 544) / 2) << grown[i]->objectName().toStdString();
  // The whole gain in height, 700 - 385 = 315 pixels, goes to the preview.
  EXPECT_EQ(form.img_InPicture->height(), designed_preview_height + 700 - 385);

  // Splitter1 dragged 40 pixels to the right.
  const int input_width = form.Panel4->width();
  const int output_width = form.Panel5->width();
  const QPoint grip = form.Splitter1->rect().center();
  QTest::mousePress(form.Splitter1, Qt::LeftButton, Qt::NoModifier, grip);
  const QPoint moved = grip + QPoint(40, 0);
  // The move event is built by hand so that it reports the left button as held, which is what
  // makes it a drag.
  QMouseEvent move(QEvent::MouseMove, moved, form.Splitter1->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(form.Splitter1, &move);
  QTest::mouseRelease(form.Splitter1, Qt::LeftButton, Qt::NoModifier, moved);
  QApplication::processEvents();
  // The splitter takes from one side what it gives to the other: 433 and 433 become 473 and 393,
  // and the button column between them keeps its size.
  EXPECT_EQ(form.Panel4->width(), input_width + 40);
  EXPECT_EQ(form.Panel5->width(), output_width - 40);
  EXPECT_EQ(form.bbtn_Conv->size(), button);

  // Back at the designed size both sides keep their proportion.
  form.resize(544, 385);
  QApplication::processEvents();
  // The two sides share 410 pixels again. In the proportion 473 to 393 that is about 224 and 186;
  // the test asks only for the total and for a wider input side, so the rounding is left open.
  EXPECT_EQ(form.Panel4->width() + form.Panel5->width(), 2 * 205);
  EXPECT_GT(form.Panel4->width(), form.Panel5->width());
  EXPECT_EQ(form.bbtn_Conv->size(), button);
}

TEST_F(MainWindowTest, HelpOpensTheReadmeOfTheCurrentFolder) {
  TForm1& form = Open();
  // The path is built from the folder that is current at the time of the click. The first click
  // still finds the start folder; choosing an input folder then makes that one current. Neither
  // folder holds a README.TXT, and the scripted dialogs only record the path.
  form.bbtn_Help->click();
  const std::string pics = Folder("pics", {"a.bmp"});
  ChooseInputFolder(pics);
  form.bbtn_Help->click();
  EXPECT_EQ(dialogs_.opened_documents, (std::vector<std::string>{start_folder_ + "/README.TXT", pics + "/README.TXT"}));
}

TEST_F(MainWindowTest, VersionBox) {
  TForm1& form = Open();
  form.bbtn_Version->click();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "バージョン情報");
  // rfind with position 0 can match only at the start, so this checks the beginning of the text
  // and leaves what follows the version number open.
  EXPECT_EQ(dialogs_.messages[0].text.rfind("Mirelo  Bmp⇒(Jpg or Png or Gif)  Version 1.70", 0), 0u);
  EXPECT_EQ(dialogs_.messages[0].icon, MessageIcon::Information);
}

TEST_F(MainWindowTest, SettingsRoundTrip) {
  WriteText(settings_path_,
            "[This Info]\nLocX=0x20\nLocY=abc\nOld=kept\n"
            "[InPath]\nPath000=/A\nPath002=/C\n"
            "[OutPath]\nPath000=/O\n");
  TForm1& form = Open();
  // The missing Path001 does not end the reading: /C from Path002 becomes the second row. None of
  // these folders needs to exist to be listed.
  EXPECT_EQ(Rows(form.ComboBox1), (std::vector<std::string>{"/A", "/C"}));
  EXPECT_EQ(Rows(form.ComboBox2), (std::vector<std::string>{"/O"}));
  // LocX is accepted in hexadecimal, 0x20 being 32, while the unreadable LocY counts as 0.
  EXPECT_EQ(form.pos(), QPoint(32, 0));

  form.move(40, 50);
  form.bbtn_Exit->click();
  EXPECT_FALSE(form.isVisible());
  const TIniFile file(settings_path_);
  EXPECT_EQ(file.ReadString("This Info", "Title", ""), "Mirelo  Bmp⇒(Jpg or Png or Gif)");
  EXPECT_EQ(file.ReadString("This Info", "Version", ""), "1.70");
  EXPECT_EQ(file.ReadInteger("This Info", "LocX", -1), 40);
  // The default of -1 differs from every value expected here, so a missing key cannot pass for a
  // written one.
  EXPECT_EQ(file.ReadInteger("This Info", "LocY", -1), 50);
  // Saving updates keys in the existing file instead of replacing the file, so an entry the
  // program does not write survives.
  EXPECT_EQ(file.ReadString("This Info", "Old", ""), "kept");
  EXPECT_EQ(file.ReadString("InPath", "Path000", ""), "/A");
  // The rows are written back numbered without gaps, so /C moves to Path001. The file's earlier
  // Path002 is left as it was, and the next start therefore lists /C twice.
  EXPECT_EQ(file.ReadString("InPath", "Path001", ""), "/C");
  EXPECT_EQ(file.ReadString("InPath", "Path002", ""), "/C");
  EXPECT_EQ(file.ReadString("OutPath", "Path000", ""), "/O");

  // The next start reads what this one wrote.
  form_.reset();
  TForm1& again = Open();
  EXPECT_EQ(again.pos(), QPoint(40, 50));
  EXPECT_EQ(Rows(again.ComboBox1), (std::vector<std::string>{"/A", "/C", "/C"}));
}

TEST_F(MainWindowTest, AnUnwritableSettingsFileIsReportedAndTheWindowCloses) {
  // An ordinary file stands where the settings path needs a folder, so opening the path fails
  // whatever rights the test runs with. The path has to be set before Open(), which hands it to
  // the window.
  WriteText(temp_ / "file", "");
  settings_path_ = temp_ / "file/mirelo.ini";
  TForm1& form = Open();
  form.close();
  EXPECT_EQ(dialogs_.errors, (std::vector<std::string>{settings_path_ + " に書き込めません"}));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, OutputReferenceThroughTheFolderDialog) {
  TForm1& form = Open();
  const std::string out = Folder("out", {"a.jpg", "b.JPG", "c.png"});
  // One dialog object, made at start-up, serves every use, so the pointer stays valid for all the
  // scripts below.
  TfrmDirSelect* dialog = form.FolderDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isVisible());

  dialogs_.modal_script = [&](QDialog& shown) {
    EXPECT_EQ(&shown, dialog);
    EXPECT_EQ(shown.windowTitle().toStdString(), "出力先を開く");
    EXPECT_EQ(dialog->FileListBox1->Mask(), "*.jpg;*.JPG");
    EXPECT_EQ(dialog->DirListBox1->Directory(), start_folder_) << "the folder current at start-up";
    dialog->bbtnCansel->click();
  };
  form.bbtn_OutPathSet->click();
  EXPECT_EQ(form.ComboBox2->count(), 0) << "キャンセル changes nothing";
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFolders);

  // The dialog's mask follows the kind in force when it opens: jpg on the first use, gif now.
  // Going back to kind 0 afterwards re-lists the folder just chosen with the jpg mask.
  Pick(form.cmbCnvKind, 2);
  dialogs_.modal_script = [&](QDialog&) {
    EXPECT_EQ(dialog->FileListBox1->Mask(), "*.gif;*.GIF");
    dialog->DirListBox1->SetDirectory(out);
    dialog->bbtnOK->click();
  };
  form.bbtn_OutPathSet->click();
  Pick(form.cmbCnvKind, 0);
  EXPECT_EQ(form.ComboBox2->currentText().toStdString(), out);
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"a.jpg", "b.JPG"}));
  EXPECT_FALSE(form.bbtn_Conv->isEnabled());
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFile);
  EXPECT_FALSE(dialog->isVisible());

  // The next use opens on the folder chosen last; the title bar's close box
  // returns nothing.
  dialogs_.modal_script = [&](QDialog&) { EXPECT_EQ(dialog->DirListBox1->Directory(), out); };
  form.bbtn_OutPathSet->click();
  // The last script pressed neither button, so the history keeps its single row.
  EXPECT_EQ(form.ComboBox2->count(), 1);
}

}  // namespace
}  // namespace mirelo::testing
