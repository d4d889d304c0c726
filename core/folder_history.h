// The rows of one folder history box: at most ten folders, the most recent
// first, and which row is selected. The window mirrors these rows into its
// drop-down list after every change.
#pragma once

#include <string>
#include <vector>

namespace mirelo {

class FolderHistory {
 public:
  static constexpr int kMaxRows = 10;
  // The index that asks Text() for the selected row's text.
  static constexpr int kCurrentText = -10;

  // kCurrentText: the selected row's text (empty while none is selected);
  // 0 … Count() − 1: that row's text; anything else: empty.
  std::string Text(int index) const;
  // The selected row's text.
  std::string Current() const { return Text(kCurrentText); }

  // Puts the folder at the top and selects it. A row of exactly the same
  // bytes moves up instead of being added twice; a full box drops its last
  // row to make room.
  void Add(const std::string& folder);
  // Moves row `row` to the top, shifting the rows above it down by one, and
  // selects the top row. Rows outside the box only select the top row.
  void MoveToTop(int row);

  // Appends a row below the others without selecting it (loading a saved
  // history); a full box takes no more rows.
  void Append(const std::string& folder);
  void Clear();

  int Count() const { return static_cast<int>(rows_.size()); }
  const std::vector<std::string>& Rows() const { return rows_; }
  // −1 while no row is selected.
  int Selected() const { return selected_; }

 private:
  std::vector<std::string> rows_;
  int selected_ = -1;
};

}  // namespace mirelo
