/*
 * Keeps a bounded, most-recent-first list of folders and the selected row; each change except
 * Append selects the top row, or none when the box is empty.
 */
#include "core/folder_history.h"

#include <algorithm>
#include <utility>

namespace mirelo {

std::string FolderHistory::Text(int index) const {
  if (index == kCurrentText) index = selected_;
  if (index < 0 || index >= Count()) return "";
  return rows_[static_cast<size_t>(index)];
}

void FolderHistory::Add(const std::string& folder) {
  const auto found = std::find(rows_.begin(), rows_.end(), folder);
  if (found != rows_.end()) {
    MoveToTop(static_cast<int>(found - rows_.begin()));
    return;
  }
  if (Count() >= kMaxRows) rows_.pop_back();
  rows_.insert(rows_.begin(), folder);
  selected_ = 0;
}

void FolderHistory::MoveToTop(int row) {
  // With rows A, B, C, D, moving row 2 gives C, A, B, D: rows below it stay put.
  if (row > 0 && row < Count()) std::rotate(rows_.begin(), rows_.begin() + row, rows_.begin() + row + 1);
  selected_ = rows_.empty() ? -1 : 0;
}

void FolderHistory::Append(const std::string& folder) {
  if (Count() < kMaxRows) rows_.push_back(folder);
}

void FolderHistory::Clear() {
  rows_.clear();
  selected_ = -1;
}

}  // namespace mirelo
