// A main window on the offscreen platform with scripted boxes, started in a
// folder of its own, and the helpers that play the user's part.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/file_list.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/scripted_dialogs.h"
#include "ui/Pictra_f.h"
#include "ui/check_list_box.h"

namespace mirelo::testing {

// A 24-bit bitmap file of one colour.
inline void WriteBitmap(const std::string& path, int width, int height, TColor color) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  bitmap.Canvas().Brush.color = color;
  bitmap.Canvas().FillRect(TRect{0, 0, width, height});
  bitmap.SaveToFile(path);
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> Rows(const TCheckListBox* list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list->Count(); ++row) rows.push_back(list->RowText(row));
  return rows;
}

inline std::vector<std::string> Rows(const QComboBox* box) {
  std::vector<std::string> rows;
  for (int row = 0; row < box->count(); ++row) rows.push_back(box->itemText(row).toStdString());
  return rows;
}

inline std::vector<bool> Checks(const TCheckListBox* list) {
  std::vector<bool> checks;
  for (int row = 0; row < list->Count(); ++row) checks.push_back(list->Checked(row));
  return checks;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_folder_ = CurrentFolder();
    start_folder_ = temp_ / "start";
    std::filesystem::create_directory(start_folder_);
    ASSERT_EQ(::chdir(start_folder_.c_str()), 0);
    settings_path_ = temp_ / "mirelo.ini";
  }
  void TearDown() override {
    form_.reset();
    ASSERT_EQ(::chdir(previous_folder_.c_str()), 0);
  }

  // Starts the program: the main window, then the folder dialog.
  TForm1& Open() {
    form_ = std::make_unique<TForm1>(dialogs_, settings_path_);
    form_->CreateFolderDialog();
    form_->show();
    QApplication::processEvents();
    return *form_;
  }

  // A folder under the test's folder holding the named files: ".bmp" files
  // are small bitmaps (each a size of its own), others a few bytes.
  std::string Folder(const std::string& name, const std::vector<std::string>& files = {}) {
    const std::string folder = temp_ / name;
    std::filesystem::create_directories(folder);
    int size = 2;
    for (const std::string& file : files) {
      const std::string path = folder + "/" + file;
      if (FileExtension(file) == "bmp")
        WriteBitmap(path, size, size + 1, RGB(static_cast<uint8_t>(40 * size), 90, 200));
      else
        WriteText(path, "x");
      ++size;
    }
    return folder;
  }

  // The input 参照 button, choosing a file of `folder`.
  void ChooseInputFolder(const std::string& folder, const std::string& file = "chosen.bmp") {
    dialogs_.file_answers.push_back(folder + "/" + file);
    form_->bbtn_InPathSet->click();
  }

  // The user picks a row of a drop-down list.
  static void Pick(QComboBox* box, int row) {
    box->setCurrentIndex(row);
    emit box->activated(row);
  }

  static void ClickRow(TCheckListBox* list, int row) {
    list->doItemsLayout();
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  }

  // Presses the mouse on one row, moves it to another with the button held
  // and lets go there.
  static void DragOverRows(TCheckListBox* list, int from, int to) {
    list->doItemsLayout();
    const QPoint start = list->visualItemRect(list->item(from)).center();
    const QPoint end = list->visualItemRect(list->item(to)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, end, list->viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, end);
  }

  // Toggles a row's check mark from the keyboard.
  static void ToggleCheck(TCheckListBox* list, int row) {
    ClickRow(list, row);
    QTest::keyClick(list, Qt::Key_Space);
  }

  TempFolder temp_;
  std::string previous_folder_;
  std::string start_folder_;
  std::string settings_path_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace mirelo::testing
