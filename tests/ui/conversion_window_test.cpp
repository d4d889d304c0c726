// Conversions from the main window: the current file and the batch run,
// with their status texts, previews, locked buttons and failures.
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "core/window_texts.h"
#include "gif/model/gif_image.h"
#include "jpeg/jpeg_image.h"
#include "tests/support/ink_jpeg.h"
#include "tests/ui/main_window_fixture.h"
#include "ui/DirSelect_f.h"
#include "ui/folder_controls.h"
#include "ui/image_pane.h"

namespace mirelo::testing {
namespace {

namespace fs = std::filesystem;

// Records a widget's text each time it is painted, so that texts shown
// while a handler runs can be checked afterwards.
class PaintedTexts : public QObject {
 public:
  explicit PaintedTexts(QLabel* label) : label_(label) { label_->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const std::string text = label_->text().toStdString();
      if (texts.empty() || texts.back() != text) texts.push_back(text);
    }
    return false;
  }
  std::vector<std::string> texts;

 private:
  QLabel* label_;
};

class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// A bitmap whose loading plays the user's part: it runs `on_load` first, so
// that a batch run meets the user's input while it is busy.
class BitmapLoadedWith : public TBitmap {
 public:
  explicit BitmapLoadedWith(std::function<void(const std::string&)> on_load) : on_load_(std::move(on_load)) {}
  void LoadFromFile(const std::string& path) override {
    on_load_(path);
    TBitmap::LoadFromFile(path);
  }

 private:
  std::function<void(const std::string&)> on_load_;
};

// A click (press and release at its centre) waiting in the event queue.
void PostClick(QWidget* target) {
  const QPointF centre = QRectF(target->rect()).center();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(
        target, new QMouseEvent(type, centre, target->mapToGlobal(centre), Qt::LeftButton, held, Qt::NoModifier));
  }
}

class ConversionWindowTest : public MainWindowTest {
 protected:
  // Opens the window with `in` as input folder and `out` as output folder.
  TForm1& OpenWith(const std::string& in, const std::string& out) {
    TForm1& form = Open();
    ChooseInputFolder(in);
    dialogs_.modal_script = [&form, out](QDialog&) {
      form.FolderDialog()->DirListBox1->SetDirectory(out);
      form.FolderDialog()->bbtnOK->click();
    };
    form.bbtn_OutPathSet->click();
    return form;
  }

  std::vector<QPushButton*> LockedButtons(TForm1& form) {
    return {form.bbtn_InPathSet, form.bbtn_OutPathSet, form.bbtn_Conv, form.bbtn_LstConv,
            form.bbtn_EquPath1,  form.bbtn_EquPath2,   form.bbtn_Exit};
  }

  static std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The component count of a baseline JPEG's frame header (JPEG, SOF0: marker,
  // length, precision, height, width, then the count).
  static int JpegComponents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t sof = bytes.find("\xFF\xC0");
    return sof == std::string::npos || sof + 9 >= bytes.size() ? -1 : static_cast<unsigned char>(bytes[sof + 9]);
  }

  // The width of a JPEG file as our reader sees it.
  static int JpegWidth(const std::string& path) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    return jpeg.Width();
  }
};

TEST_F(ConversionWindowTest, CurrentConversionWritesAndShowsTheSelectedFile) {
  const std::string in = Folder("in", {"a.bmp", "b.bmp"});  // 2 × 3 and 3 × 4
  const std::string out = Folder("out");
  WriteText(out + "/b.jpg", "old");
  TForm1& form = OpenWith(in, out);
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"b.jpg"}));

  ClickRow(form.cklstbox_InFileBox, 1);
  form.bbtn_Conv->click();
  EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
  EXPECT_EQ(JpegWidth(out + "/b.jpg"), 3) << "the old file is replaced";
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"b.jpg"}));
  EXPECT_STREQ(form.img_OutPicture->Picture().Graphic()->ClassName(), "TJPEGImage");
  EXPECT_EQ(form.img_OutPicture->Picture().Height(), 4);

  // Rotated by 90 degrees, the next file comes out 3 × 2.
  form.spbtn_ImgKaiten90->click();
  ClickRow(form.cklstbox_InFileBox, 0);
  form.bbtn_Conv->click();
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(form.img_OutPicture->Picture().Width(), 3);
  EXPECT_EQ(form.img_OutPicture->Picture().Height(), 2);
  EXPECT_EQ(form.img_InPicture->Picture().Width(), 2) << "the source preview is not turned";
  EXPECT_FALSE(form.img_TmpPicture->ShowsPicture());

  // A click on an output row shows that file.
  ClickRow(form.cklstbox_OutFileBox, 1);
  EXPECT_EQ(form.img_OutPicture->Picture().Width(), 3);
  EXPECT_EQ(form.img_OutPicture->Picture().Height(), 4);
  EXPECT_TRUE(dialogs_.errors.empty());
}

// ⇒ ｶﾚﾝﾄ変換 ⇒ writes the picture of the file whose name it writes: a batch
// run, finished or stopped by an error, leaves the selected file in the
// source preview, not the last file it loaded.
TEST_F(ConversionWindowTest, TheCurrentConversionAfterABatchWritesTheSelectedFile) {
  for (const bool run_fails : {false, true}) {
    SCOPED_TRACE(run_fails ? "the run stops at c.bmp" : "the run converts every file");
    const std::string tag = run_fails ? "stopped" : "finished";
    const std::string in = Folder("in-" + tag, {"a.bmp", "b.bmp", "c.bmp"});  // 2 × 3, 3 × 4, 4 × 5
    if (run_fails) WriteText(in + "/c.bmp", "BM but not a bitmap");
    const std::string out = Folder("out-" + tag);
    dialogs_.errors.clear();
    TForm1& form = OpenWith(in, out);
    Pick(form.cmbCnvKind, 1);  // BMP → PNG
    ClickRow(form.cklstbox_InFileBox, 0);
    form.bbtn_AllCheck->click();
    form.bbtn_LstConv->click();
    EXPECT_EQ(dialogs_.errors.size(), run_fails ? 1u : 0u);
    EXPECT_EQ(form.cklstbox_InFileBox->ItemIndex(), 0);
    EXPECT_EQ(form.img_InPicture->Picture().Width(), 2) << "a.bmp is shown again";
    ASSERT_TRUE(form.bbtn_Conv->isEnabled());

    WriteText(out + "/a.png", "old");
    form.bbtn_Conv->click();
    TPicture written;
    written.LoadFromFile(out + "/a.png");
    EXPECT_EQ(written.Width(), 2) << "a.png holds a.bmp's picture";
    EXPECT_EQ(written.Height(), 3);
    EXPECT_EQ(dialogs_.errors.size(), run_fails ? 1u : 0u);
  }
}

// A bitmap that does not load leaves the source preview empty and
// ⇒ ｶﾚﾝﾄ変換 ⇒ off until a picture loads, so the previous picture is never
// written under the damaged file's name; no other rule turns the button on.
TEST_F(ConversionWindowTest, AFailedLoadEmptiesTheSourcePreviewAndTurnsTheConversionOff) {
  const std::string in = Folder("in", {"a.bmp"});
  WriteText(in + "/zz.bmp", "BM but not a bitmap");
  const std::string out = Folder("out");
  TForm1& form = OpenWith(in, out);
  ClickRow(form.cklstbox_InFileBox, 0);
  ASSERT_TRUE(form.img_InPicture->ShowsPicture());
  ASSERT_TRUE(form.bbtn_Conv->isEnabled());

  ClickRow(form.cklstbox_InFileBox, 1);
  EXPECT_EQ(dialogs_.errors, (std::vector<std::string>{"ビットマップイメージが不正です"}));
  EXPECT_FALSE(form.img_InPicture->ShowsPicture());
  EXPECT_EQ(form.img_InPicture->Picture().Graphic(), nullptr);
  EXPECT_FALSE(form.bbtn_Conv->isEnabled());
  EXPECT_EQ(form.StatusText(), texts::kStatusChooseFile);
  // Picking the output folder again evaluates the button's rule again.
  Pick(form.ComboBox2, 0);
  EXPECT_FALSE(form.bbtn_Conv->isEnabled());
  form.bbtn_Conv->click();
  EXPECT_TRUE(FilesIn(out).empty()) << "no zz.jpg";

  // A picture that loads turns it on again.
  ClickRow(form.cklstbox_InFileBox, 0);
  EXPECT_TRUE(form.bbtn_Conv->isEnabled());
  form.bbtn_Conv->click();
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(dialogs_.errors.size(), 1u);
}

TEST_F(ConversionWindowTest, APngResultShowsInTheResultPreview) {
  const std::string in = Folder("in", {"a.bmp", "b.bmp"});
  const std::string out = Folder("out");
  TForm1& form = OpenWith(in, out);
  Pick(form.cmbCnvKind, 1);  // BMP → PNG
  ClickRow(form.cklstbox_InFileBox, 1);
  form.bbtn_Conv->click();
  EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"b.png"}));
  EXPECT_STREQ(form.img_OutPicture->Picture().Graphic()->ClassName(), "TPNGObject");
  EXPECT_EQ(form.img_OutPicture->Picture().Width(), 3);
  EXPECT_EQ(form.img_OutPicture->Picture().Height(), 4);
}

// A JPEG from a print workflow (Adobe CMYK) in the output folder shows in
// the result preview in its colours instead of failing with a libjpeg error.
TEST_F(ConversionWindowTest, APrintJpegShowsInTheResultPreview) {
  const std::string in = Folder("in", {"a.bmp"});
  const std::string out = Folder("out");
  const std::vector<Inks> stripes = SampleInks();
  const std::vector<uint8_t> file = EncodeInkJpeg(stripes, InkFile::kAdobeCmyk);
  std::ofstream(out + "/print.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  TForm1& form = OpenWith(in, out);
  ASSERT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"print.jpg"}));
  ClickRow(form.cklstbox_OutFileBox, 0);
  EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
  const auto* jpeg = dynamic_cast<const TJPEGImage*>(form.img_OutPicture->Picture().Graphic());
  ASSERT_NE(jpeg, nullptr);
  ASSERT_EQ(jpeg->Width(), static_cast<int>(stripes.size()) * 16);
  for (size_t i = 0; i < stripes.size(); ++i) {
    const std::array<int, 3> want = LightOf(stripes[i]);
    const TColor got = jpeg->Bitmap()->GetPixel(static_cast<int>(i) * 16 + 8, 8);
    EXPECT_NEAR(GetRValue(got), want[0], 3) << "stripe " << i;
    EXPECT_NEAR(GetGValue(got), want[1], 3) << "stripe " << i;
    EXPECT_NEAR(GetBValue(got), want[2], 3) << "stripe " << i;
  }
}

TEST_F(ConversionWindowTest, BatchConvertsTheCheckedFilesWithProgress) {
  const std::string in = Folder("in", {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
  const std::string out = Folder("out");
  WriteText(out + "/c.jpg", "old");
  TForm1& form = OpenWith(in, out);
  for (int row : {0, 2, 4}) ToggleCheck(form.cklstbox_InFileBox, row);
  form.spbtn_ImgGrayscale->click();
  form.img_OutPicture->Picture().Assign(nullptr);
  QApplication::processEvents();  // paint what is pending before the run

  PaintedTexts status(form.findChild<QLabel*>("StatusBar1Panel0"));
  PaintCount result_paints(form.img_OutPicture);
  form.bbtn_LstConv->click();
  EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
  const std::vector<std::string> want = {"画像の一括変換中.. (1/3)", "画像の一括変換中.. (2/3)",
                                         "画像の一括変換中.. (3/3)", "画像の一括変換が終了しました"};
  EXPECT_EQ(status.texts, want) << "each text is painted while the run goes on";
  EXPECT_GE(result_paints.count, 3);

  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.jpg", "c.jpg", "e.jpg"}));
  EXPECT_EQ(JpegComponents(out + "/c.jpg"), 1) << "grayscale was on";
  EXPECT_EQ(Rows(form.cklstbox_OutFileBox), (std::vector<std::string>{"a.jpg", "c.jpg", "e.jpg"}));
  EXPECT_EQ(form.img_InPicture->Picture().Width(), 6) << "the third source";
  EXPECT_EQ(form.img_OutPicture->Picture().Width(), 6) << "the third result";
  for (QPushButton* button : LockedButtons(form))
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  EXPECT_EQ(Checks(form.cklstbox_InFileBox), (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(form.cklstbox_InFileBox->ItemIndex(), 4) << "the selection does not move";
}

TEST_F(ConversionWindowTest, GifResultsShowInTheResultPreview) {
  const std::string in = Folder("in", {"a.bmp", "b.bmp", "c.bmp"});
  const std::string out = Folder("out");
  TForm1& form = OpenWith(in, out);
  Pick(form.cmbCnvKind, 2);  // BMP → GIF
  for (int row : {0, 1, 2}) ToggleCheck(form.cklstbox_InFileBox, row);
  form.bbtn_LstConv->click();
  EXPECT_TRUE(dialogs_.errors.empty()) << dialogs_.errors.front();
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.gif", "b.gif", "c.gif"}));
  EXPECT_NE(dynamic_cast<TGIFImage*>(form.img_OutPicture->Picture().Graphic()), nullptr);
  EXPECT_EQ(form.img_OutPicture->Picture().Width(), 4) << "the third result";
  EXPECT_EQ(form.img_OutPicture->Picture().Height(), 5);
}

TEST_F(ConversionWindowTest, ABatchErrorStopsTheRunAndLeavesTheButtonsUsable) {
  const std::string in = Folder("in", {"a.bmp"});
  WriteText(in + "/b.bmp", "BM but not a bitmap");
  WriteBitmap(in + "/c.bmp", 4, 4, clRed);
  const std::string out = Folder("out");
  TForm1& form = OpenWith(in, out);
  form.bbtn_AllCheck->click();

  form.bbtn_LstConv->click();
  EXPECT_EQ(dialogs_.errors, (std::vector<std::string>{"ビットマップイメージが不正です"}));
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.jpg"})) << "the third file is not converted";
  EXPECT_EQ(form.StatusText(), "画像の一括変換中.. (1/3)");
  for (QPushButton* button : LockedButtons(form))
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
}

TEST_F(ConversionWindowTest, ClicksOnTheButtonsARunLockedAreDropped) {
  const std::string in = Folder("in", {"a.bmp", "b.bmp"});
  const std::string out = Folder("out");
  TForm1& form = OpenWith(in, out);
  ToggleCheck(form.cklstbox_InFileBox, 1);  // the run converts b.bmp only
  ClickRow(form.cklstbox_InFileBox, 0);     // ⇒ ｶﾚﾝﾄ変換 ⇒ would write a.jpg
  int folder_dialogs = 0;
  dialogs_.modal_script = [&folder_dialogs](QDialog& dialog) {
    ++folder_dialogs;
    dialog.reject();
  };
  dialogs_.file_filters.clear();

  // While the run loads its file the user clicks every button it locked.
  // (After the run the selected a.bmp is loaded again, without clicks.)
  int loads = 0;
  PictureFileFormats().Add("bmp", "clicked during loading", "BitmapLoadedWith", [&] {
    return std::make_unique<BitmapLoadedWith>([&](const std::string& path) {
      if (path != in + "/b.bmp") return;
      ++loads;
      for (QPushButton* button : LockedButtons(form)) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        PostClick(button);
      }
    });
  });
  struct Withdraw {
    ~Withdraw() { PictureFileFormats().Remove("BitmapLoadedWith"); }
  } withdraw;
  form.bbtn_LstConv->click();
  QApplication::processEvents();

  EXPECT_EQ(loads, 1) << "no second run";
  EXPECT_TRUE(form.isVisible()) << "終了 did not close the window";
  EXPECT_TRUE(dialogs_.file_filters.empty()) << "the input 参照 opened no file chooser";
  EXPECT_EQ(folder_dialogs, 0) << "the output 参照 opened no folder dialog";
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"b.jpg"})) << "no current conversion";
  EXPECT_EQ(form.GetFolderHistory(Side::Input, FolderHistory::kCurrentText), in) << "no sync";
  EXPECT_EQ(form.GetFolderHistory(Side::Output, FolderHistory::kCurrentText), out) << "no sync";
  EXPECT_EQ(form.StatusText(), texts::kStatusBatchDone);
  for (QPushButton* button : LockedButtons(form))
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  EXPECT_TRUE(dialogs_.errors.empty());

  // After the run the buttons take clicks again.
  PostClick(form.bbtn_InPathSet);
  QApplication::processEvents();
  EXPECT_EQ(dialogs_.file_filters.size(), 1u);
}

TEST_F(ConversionWindowTest, ABatchWithNothingCheckedOnlyFinishes) {
  const std::string in = Folder("in", {"a.bmp", "b.bmp"});
  const std::string out = Folder("out", {"o.bmp"});
  TForm1& form = OpenWith(in, out);
  form.bbtn_AllCheck->click();
  // Refilling the input list clears the marks but leaves the batch button on.
  form.bbtn_EquPath2->click();
  ASSERT_TRUE(form.bbtn_LstConv->isEnabled());
  ASSERT_EQ(Checks(form.cklstbox_InFileBox), (std::vector<bool>{false}));

  form.bbtn_LstConv->click();
  EXPECT_EQ(form.StatusText(), texts::kStatusBatchDone);
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"o.bmp"}));
  for (QPushButton* button : LockedButtons(form)) EXPECT_TRUE(button->isEnabled());

  // The current-conversion button is on now, but with no row selected it
  // does nothing.
  ASSERT_EQ(form.cklstbox_InFileBox->ItemIndex(), -1);
  form.bbtn_Conv->click();
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"o.bmp"}));
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ConversionWindowTest, NoConversionWithoutAnOutputFolder) {
  const std::string in = Folder("in", {"zz-mirelo-test.bmp"});
  WriteText(settings_path_, "[InPath]\nPath000=" + in + "\n");
  ASSERT_FALSE(fs::exists("/zz-mirelo-test.jpg"));
  TForm1& form = Open();
  Pick(form.ComboBox1, 0);
  form.bbtn_AllCheck->click();
  ASSERT_TRUE(form.bbtn_LstConv->isEnabled());
  const std::string status = form.StatusText();

  form.bbtn_LstConv->click();
  ClickRow(form.cklstbox_InFileBox, 0);
  form.bbtn_ConvClick();  // the button itself stays off without an output folder
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  for (const auto& message : dialogs_.messages) {
    EXPECT_EQ(message.caption, "確認");
    EXPECT_EQ(message.text, texts::kNoOutputFolder);
  }
  EXPECT_FALSE(fs::exists("/zz-mirelo-test.jpg"));
  EXPECT_EQ(form.StatusText(), status);
  EXPECT_TRUE(form.bbtn_LstConv->isEnabled());
  EXPECT_TRUE(form.bbtn_InPathSet->isEnabled());
  EXPECT_FALSE(form.bbtn_Conv->isEnabled());
}

}  // namespace
}  // namespace mirelo::testing
