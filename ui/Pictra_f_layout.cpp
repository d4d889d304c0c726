// The main window's controls and their arrangement: tool row, input folder
// row, the input, middle and output columns, output folder row, status bar.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/window_texts.h"
#include "ui/Pictra_f.h"
#include "ui/check_list_box.h"
#include "ui/controls.h"
#include "ui/image_pane.h"

namespace mirelo {

namespace {

constexpr int kWindowWidth = 544;
constexpr int kWindowHeight = 385;
constexpr int kToolRowHeight = 27;
constexpr int kFolderRowHeight = 32;
// With splitters 3 pixels thick, the button column below gets 544 - 2 * 205 - 2 * 3 = 128 pixels.
// Widening a side column here therefore takes twice that amount from the buttons.
constexpr int kSideColumnWidth = 205;
// What the designed window leaves for the buttons between the two side
// columns and their splitters; the buttons keep it when the window grows.
constexpr int kButtonColumnWidth = kWindowWidth - 2 * kSideColumnWidth - 2 * TSplitter::kThickness;
constexpr int kFileListHeight = 120;
constexpr int kToolButtonSize = 23;
constexpr int kFontPixels = 12;
// An ideographic space leads the folder rows' captions.
const QString kIdeographicSpace = QString(QChar(0x3000));

// The parent owns the button. Named returns the pointer it is given, so the result can go straight
// into a member.
QPushButton* PushButton(const char* name, const QString& caption, QWidget* parent) {
  return Named(new QPushButton(caption, parent), name);
}

QToolButton* ToggleButton(const char* name, const QString& caption, const QString& hint, QWidget* parent) {
  auto* button = Named(new QToolButton(parent), name);
  button->setText(caption);
  button->setCheckable(true);
  // Captions of three or more characters get 6 extra pixels: "180" and "270" are 29 wide, while
  // "90" and "無" stay at 23.
  button->setFixedSize(kToolButtonSize + (caption.size() > 2 ? 6 : 0), kToolButtonSize);
  SetHint(button, hint, true);
  return button;
}

// A fixed drop-down list: the user can only pick a row.
QComboBox* DropDownList(const char* name, QWidget* parent) {
  auto* box = Named(new QComboBox(parent), name);
  box->setEditable(false);
  return box;
}

QHBoxLayout* RowLayout(QWidget* owner, int left_margin) {
  // Constructing the layout with the owner installs it there, so the owner must not have a layout
  // yet. The folder rows pass their caption's width as the left margin, which keeps their controls
  // off the painted text.
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(left_margin, 2, 2, 2);
  row->setSpacing(2);
  return row;
}

}  // namespace

// The window font comes first because BuildFolderRows measures captions with it. The panels must
// all exist before they are stacked in the column, which then fixes their order from top to
// bottom.
void TForm1::BuildControls() {
  QFont window_font("IPAPGothic");
  window_font.setPixelSize(kFontPixels);
  setFont(window_font);
  resize(kWindowWidth, kWindowHeight);

  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  setCentralWidget(client);

  BuildToolRow(client);
  BuildFolderRows();
  auto* middle = new QWidget(client);
  BuildColumns(middle);

  // Panel2 and Panel3 were made without a parent; adding them to this layout makes them children
  // of the client widget, which then owns and shows them.
  column->addWidget(Panel1);
  column->addWidget(Panel2);
  // The other three rows have fixed heights, so the stretch factor gives the middle part whatever
  // height the window gains or loses.
  column->addWidget(middle, 1);
  column->addWidget(Panel3);

  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  StatusBar1->setSizeGripEnabled(true);
  status_panel_ = Named(new QLabel(StatusBar1), "StatusBar1Panel0");
  // The stretch factor lets the label fill the status bar's width instead of shrinking to its
  // text.
  StatusBar1->addWidget(status_panel_, 1);
  setStatusBar(StatusBar1);
}

void TForm1::BuildToolRow(QWidget* parent) {
  Panel1 = Named(new TPanel(QString(), parent), "Panel1");
  Panel1->setFixedHeight(kToolRowHeight);
  auto* row = RowLayout(Panel1, 2);

  bbtn_AllCheck = PushButton("bbtn_AllCheck", QString(), Panel1);
  bbtn_AllCheck->setIcon(CheckAllGlyph());
  SetHint(bbtn_AllCheck, "全て選択", true);
  bbtn_NotAllCheck = PushButton("bbtn_NotAllCheck", QString(), Panel1);
  bbtn_NotAllCheck->setIcon(UncheckAllGlyph());
  SetHint(bbtn_NotAllCheck, "全てのチェック解除", true);
  for (QPushButton* button : {bbtn_AllCheck, bbtn_NotAllCheck}) button->setFixedSize(kToolButtonSize, kToolButtonSize);
  bbtn_RevCheck = PushButton("bbtn_RevCheck", "反転", Panel1);
  bbtn_RevCheck->setFixedSize(40, kToolButtonSize);
  SetHint(bbtn_RevCheck, "反転", true);
  bbtn_RevCheck->setEnabled(false);

  cmbCnvKind = DropDownList("cmbCnvKind", Panel1);
  // Adding rows to an empty list makes row 0 current, so the box shows "BMP → JPG" until another
  // row is picked.
  cmbCnvKind->addItems({"BMP → JPG", "BMP → PNG", "BMP → GIF"});
  SetHint(cmbCnvKind, "変換方法を切り換えます", true);

  spbtn_ImgGrayscale = ToggleButton("spbtn_ImgGrayscale", texts::kColourCaption, texts::kColourHint, Panel1);
  GrayscaleGroup = new QButtonGroup(this);
  // A button group is exclusive unless told otherwise, and an exclusive group would not let the
  // user release its one button again.
  GrayscaleGroup->setExclusive(false);
  GrayscaleGroup->addButton(spbtn_ImgGrayscale);

  spbtn_ImgKaitenNml = ToggleButton("spbtn_ImgKaitenNml", "無", "画像を回転させずに変換します（通常）", Panel1);
  spbtn_ImgKaiten90 = ToggleButton("spbtn_ImgKaiten90", "90", "画像を９０度回転させて変換します", Panel1);
  spbtn_ImgKaiten180 = ToggleButton("spbtn_ImgKaiten180", "180", "画像を１８０度回転させて変換します", Panel1);
  spbtn_ImgKaiten270 = ToggleButton("spbtn_ImgKaiten270", "270", "画像を２７０度回転させて変換します", Panel1);
  RotationGroup = new QButtonGroup(this);
  // Once one rotation button is down, a click on another releases it, and a click on the same one
  // leaves it down. No button is put down here.
  RotationGroup->setExclusive(true);

  for (QWidget* control : {static_cast<QWidget*>(bbtn_AllCheck), static_cast<QWidget*>(bbtn_NotAllCheck),
                           static_cast<QWidget*>(bbtn_RevCheck)})
    row->addWidget(control);
  row->addSpacing(6);
  row->addWidget(cmbCnvKind);
  row->addSpacing(6);
  row->addWidget(spbtn_ImgGrayscale);
  row->addSpacing(6);
  // This order is the order on screen. The buttons join the group without ids, so Qt numbers them
  // from -2 downwards; a group id is therefore not a rotation angle.
  for (QToolButton* button : {spbtn_ImgKaitenNml, spbtn_ImgKaiten90, spbtn_ImgKaiten180, spbtn_ImgKaiten270}) {
    RotationGroup->addButton(button);
    row->addWidget(button);
  }
  // The empty stretch at the end takes the spare width, which keeps the controls packed at the
  // left when the window grows.
  row->addStretch(1);
}

void TForm1::BuildFolderRows() {
  // Neither panel has a parent yet, so neither inherits the window's font; BuildControls adopts
  // them when it adds them to its column.
  Panel2 = Named(new TPanel(kIdeographicSpace + "読み込み場所"), "Panel2");
  Panel3 = Named(new TPanel(kIdeographicSpace + "出力場所"), "Panel3");
  // The box and button fields are references to the window's own pointer members, so assigning
  // through a row in the loop below fills ComboBox1, bbtn_InPathSet and their output counterparts.
  struct FolderRow {
    TPanel* panel;
    QComboBox*& box;
    const char* box_name;
    QPushButton*& button;
    const char* button_name;
  };
  for (const FolderRow& folder_row : {FolderRow{Panel2, ComboBox1, "ComboBox1", bbtn_InPathSet, "bbtn_InPathSet"},
                                      FolderRow{Panel3, ComboBox2, "ComboBox2", bbtn_OutPathSet, "bbtn_OutPathSet"}}) {
    // This must come before CaptionWidth is called: a panel without a parent would otherwise
    // measure its caption in the application's font, and the list could overlap the text or stand
    // too far from it.
    folder_row.panel->setFont(font());
    folder_row.panel->SetCaptionLeft(true);
    folder_row.panel->setFixedHeight(kFolderRowHeight);
    // The width is taken once. A later change of caption or font does not move the drop-down list.
    auto* row = RowLayout(folder_row.panel, folder_row.panel->CaptionWidth());
    folder_row.box = DropDownList(folder_row.box_name, folder_row.panel);
    folder_row.box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    folder_row.button = PushButton(folder_row.button_name, "参照", folder_row.panel);
    folder_row.button->setFixedWidth(50);
    row->addWidget(folder_row.box, 1);
    row->addWidget(folder_row.button);
  }
}

// Builds both side columns from one table, then the buttons, then the vertical splitters. The
// splitters come last because they take Panel4 and Panel5 as targets, and those pointers are set
// in the loop.
void TForm1::BuildColumns(QWidget* parent) {
  auto* columns = new QHBoxLayout(parent);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);

  // One side column: a group box with the check list over a captioned
  // preview, with a splitter between them.
  struct SideColumn {
    // As in the folder rows, the reference fields stand for members of the window, which the loop
    // sets through them.
    TPanel*& panel;
    const char* panel_name;
    QGroupBox*& group;
    const char* group_name;
    const char* group_caption;
    TCheckListBox*& list;
    const char* list_name;
    TSplitter*& splitter;
    const char* splitter_name;
    TPanel*& preview_panel;
    const char* preview_panel_name;
    const char* preview_caption;
    TImage*& image;
    const char* image_name;
  };
  const SideColumn sides[] = {
      {Panel4, "Panel4", GroupBox1, "GroupBox1", "Read", cklstbox_InFileBox, "cklstbox_InFileBox", Splitter3,
       "Splitter3", Panel7, "Panel7", texts::kSourcePaneCaption, img_InPicture, "img_InPicture"},
      {Panel5, "Panel5", GroupBox2, "GroupBox2", "Write", cklstbox_OutFileBox, "cklstbox_OutFileBox", Splitter4,
       "Splitter4", Panel8, "Panel8", texts::kResultPaneCaption, img_OutPicture, "img_OutPicture"},
  };
  for (const SideColumn& side : sides) {
    side.panel = Named(new TPanel(QString(), parent), side.panel_name);
    side.panel->setFrameStyle(QFrame::NoFrame);
    // The two side columns share the width the buttons leave, equally at
    // first (kSideColumnWidth each at the designed size); their contents'
    // preferred widths do not count.
    side.panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An ignored width policy has no minimum of its own, so without this a narrow window could
    // squeeze the column to nothing. The limit equals the smallest size a splitter drag leaves.
    side.panel->setMinimumWidth(TSplitter::kMinimumSize);
    auto* stack = new QVBoxLayout(side.panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    side.group = Named(new QGroupBox(side.group_caption, side.panel), side.group_name);
    // This is the starting height. The group has no stretch factor in the stack, so a drag of the
    // splitter below it replaces the fixed height: 40 pixels down makes it 160.
    side.group->setFixedHeight(kFileListHeight);
    auto* group_layout = new QVBoxLayout(side.group);
    group_layout->setContentsMargins(3, 3, 3, 3);
    side.list = Named(new TCheckListBox(side.group), side.list_name);
    group_layout->addWidget(side.list);

    // The bar lies under the group and resizes it; the preview panel, which stretches, takes up
    // the difference.
    side.splitter = Named(new TSplitter(Qt::Horizontal, side.group, false, side.panel), side.splitter_name);

    side.preview_panel = Named(new TPanel(side.preview_caption, side.panel), side.preview_panel_name);
    side.preview_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* preview_layout = new QVBoxLayout(side.preview_panel);
    preview_layout->setContentsMargins(1, 1, 1, 1);
    side.image = Named(new TImage(dialogs_, side.preview_panel), side.image_name);
    preview_layout->addWidget(side.image);

    stack->addWidget(side.group);
    stack->addWidget(side.splitter);
    stack->addWidget(side.preview_panel, 1);
  }

  Panel6 = Named(new TPanel(QString(), parent), "Panel6");
  // The fixed width leaves growth to the side columns: a window widened from 544 to 744 gives each
  // of them 100 pixels more, 305 instead of 205.
  Panel6->setFixedWidth(kButtonColumnWidth);
  auto* buttons = new QVBoxLayout(Panel6);
  buttons->setContentsMargins(4, 8, 4, 8);
  buttons->setSpacing(4);
  bbtn_Conv = PushButton("bbtn_Conv", "⇒ ｶﾚﾝﾄ変換 ⇒", Panel6);
  // The last argument keeps this hint out of the tooltip; it is stored as a property and can be
  // read with Hint.
  SetHint(bbtn_Conv, "[変換前の画像]に表示されているファイルを出力場所に変換します", false);
  bbtn_LstConv = PushButton("bbtn_LstConv", "⇒ 一括変換 ⇒", Panel6);
  SetHint(bbtn_LstConv, "チェックされている画像を出力場所に一括変換します", false);
  bbtn_EquPath1 = PushButton("bbtn_EquPath1", "↑同期(上基準)↓", Panel6);
  bbtn_EquPath2 = PushButton("bbtn_EquPath2", "↓同期(下基準)↑", Panel6);
  bbtn_Help = PushButton("bbtn_Help", "ヘルプ", Panel6);
  bbtn_Help->setIcon(HelpGlyph());
  bbtn_Version = PushButton("bbtn_Version", "バージョン", Panel6);
  bbtn_Exit = PushButton("bbtn_Exit", "終了", Panel6);
  img_TmpPicture = Named(new TImage(dialogs_, Panel6), "img_TmpPicture");
  // This image is in no layout, so left visible it would lie over the buttons in the panel's
  // corner.
  img_TmpPicture->hide();

  for (QPushButton* button : {bbtn_Conv, bbtn_LstConv}) buttons->addWidget(button);
  buttons->addSpacing(8);
  for (QPushButton* button : {bbtn_EquPath1, bbtn_EquPath2}) buttons->addWidget(button);
  // The stretch pushes the help, version and exit buttons to the bottom edge.
  buttons->addStretch(1);
  for (QPushButton* button : {bbtn_Help, bbtn_Version, bbtn_Exit}) buttons->addWidget(button);

  Splitter1 = Named(new TSplitter(Qt::Vertical, Panel4, false, parent), "Splitter1");
  // Panel5 lies to the right of its bar, hence the true: dragging to the left widens it.
  Splitter2 = Named(new TSplitter(Qt::Vertical, Panel5, true, parent), "Splitter2");
  // Both side columns need a stretch factor above zero, or TSplitter would give the dragged one a
  // fixed width and it would stop growing with the window. A drag later replaces the two ones by
  // pixel widths.
  columns->addWidget(Panel4, 1);
  columns->addWidget(Splitter1);
  columns->addWidget(Panel6);
  columns->addWidget(Splitter2);
  columns->addWidget(Panel5, 1);
}

}  // namespace mirelo
