// TCheckListBox: a list of names with a check mark each and at most one
// selected row. It reports the user's row clicks (mouse clicks, drags that
// select another row, keyboard moves) and check-mark toggles; changes made
// by the program report nothing. A refilled list shows its first rows.
#pragma once

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

namespace mirelo {

class TCheckListBox : public QListWidget {
 public:
  explicit TCheckListBox(QWidget* parent = nullptr);

  // Replaces the rows by the names, none checked or selected.
  void SetNames(const std::vector<std::string>& names);
  int Count() const { return count(); }
  std::string RowText(int row) const;
  bool Checked(int row) const;
  void SetChecked(int row, bool checked);
  // The selected row, or −1.
  int ItemIndex() const;
  void SetItemIndex(int row);

  std::function<void()> OnClick;
  std::function<void()> OnClickCheck;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool quiet_ = false;  // set while the program itself changes rows or marks
  int row_before_press_ = -1;
  bool clicked_ = false;  // Qt reported a click since the last press
};

}  // namespace mirelo
