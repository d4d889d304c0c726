// The image pane puts the picture's pixels on screen stretched over the
// whole pane, the right way up and in the right colours; a picture that
// raises while it is drawn is reported once and the program goes on.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <functional>

#include "platform/bitmap.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/scripted_dialogs.h"
#include "tests/ui/undrawable_png.h"
#include "ui/DirSelect_f.h"
#include "ui/folder_controls.h"
#include "ui/image_pane.h"

namespace mirelo::testing {
namespace {

TEST(ImagePane, StretchesThePictureOverThePane) {
  ScriptedDialogs dialogs;
  TImage pane(dialogs);
  pane.resize(40, 30);
  EXPECT_FALSE(pane.ShowsPicture());

  // Two rows: red over blue, with a green pixel at the top right.
  TBitmap& bitmap = pane.Picture().Bitmap();
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(2, 2);
  bitmap.SetPixel(0, 0, clRed);
  bitmap.SetPixel(1, 0, clLime);
  bitmap.SetPixel(0, 1, clBlue);
  bitmap.SetPixel(1, 1, clBlue);
  EXPECT_TRUE(pane.ShowsPicture());

  const QImage shown = pane.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(40, 30));
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(19, 14), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(39, 0), QColor(0, 255, 0));
  EXPECT_EQ(shown.pixelColor(20, 14), QColor(0, 255, 0));
  EXPECT_EQ(shown.pixelColor(0, 15), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(39, 29), QColor(0, 0, 255));
  EXPECT_TRUE(dialogs.errors.empty());
}

class UndrawablePictureTest : public MainWindowTest {
 protected:
  // Paints the pane as the event loop would and lets queued calls run.
  static void Paint(TImage& pane) {
    pane.resize(50, 40);
    (void)pane.grab();
    QApplication::processEvents();
  }
};

// A picture that loads and raises when drawn: a PNG indexing past its
// palette, and a GIF without any colour table.
struct Undrawable {
  const char* file;
  int kind;  // the conversion kind whose results the output list shows
  const char* mask;
  std::string error;
};

TEST_F(UndrawablePictureTest, EveryPaneReportsItOnceAndStopsDrawingIt) {
  const std::string pictures = Folder("pictures");
  WriteUndrawablePng(pictures + "/undrawable.png");
  std::filesystem::copy_file(std::string(MIRELO_CORPORA) + "/gif/pillow/no_palette.gif", pictures + "/undrawable.gif");
  TForm1& form = Open();
  TfrmDirSelect& folder_dialog = *form.FolderDialog();
  QFileDialog file_chooser;
  file_chooser.setOption(QFileDialog::DontUseNativeDialog);
  TImage* chooser_preview = AddPicturePreview(file_chooser, dialogs_);
  ASSERT_NE(chooser_preview, nullptr);

  for (const Undrawable& picture :
       {Undrawable{"undrawable.png", 1, "*.png", kUndrawablePngError},
        Undrawable{"undrawable.gif", 2, "*.gif", "No global or local color table defined"}}) {
    SCOPED_TRACE(picture.file);
    const std::string undrawable = pictures + "/" + picture.file;
    // Each pane, and how the window fills it with a file.
    struct Pane {
      const char* name;
      TImage* pane;
      std::function<void()> show_file;
    };
    const Pane panes[] = {
        {"source preview", form.img_InPicture, [&] { form.img_InPicture->Picture().LoadFromFile(undrawable); }},
        {"result preview", form.img_OutPicture,
         [&] {
           ChooseInputFolder(pictures);
           Pick(form.cmbCnvKind, picture.kind);  // lists the results of that kind
           ClickRow(form.cklstbox_OutFileBox, 0);
         }},
        {"folder dialog preview", folder_dialog.imgFilePicture,
         [&] {
           folder_dialog.PrepareDialog("t", pictures, picture.mask);
           folder_dialog.FileListBox1->setCurrentRow(0);
           emit folder_dialog.FileListBox1->itemClicked(folder_dialog.FileListBox1->item(0));
         }},
        {"file chooser preview", chooser_preview,
         [&] { emit file_chooser.currentChanged(QString::fromStdString(undrawable)); }},
    };
    for (const Pane& pane : panes) {
      SCOPED_TRACE(pane.name);
      dialogs_.errors.clear();
      pane.show_file();
      ASSERT_TRUE(dialogs_.errors.empty()) << "the file loads: " << dialogs_.errors.front();
      ASSERT_NE(pane.pane->Picture().Graphic(), nullptr);

      Paint(*pane.pane);
      EXPECT_EQ(dialogs_.errors, (std::vector<std::string>{picture.error}));
      EXPECT_FALSE(pane.pane->ShowsPicture());
      Paint(*pane.pane);
      EXPECT_EQ(dialogs_.errors.size(), 1u) << "reported once";

      // Another picture is drawn again.
      pane.pane->Picture().Bitmap().SetSize(3, 3);
      EXPECT_TRUE(pane.pane->ShowsPicture());
      Paint(*pane.pane);
      EXPECT_EQ(dialogs_.errors.size(), 1u);
      pane.pane->Picture().Assign(nullptr);
    }
  }
  EXPECT_TRUE(form.isVisible()) << "the program goes on";
}

}  // namespace
}  // namespace mirelo::testing
