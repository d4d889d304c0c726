#include "ui/check_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace mirelo {

namespace {

// Restores a flag however the block ends.
class QuietScope {
 public:
  explicit QuietScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~QuietScope() { flag_ = old_; }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { clicked_ = true; });
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    if (!quiet_ && OnClickCheck) OnClickCheck();
  });
}

void TCheckListBox::SetNames(const std::vector<std::string>& names) {
  QuietScope quiet(quiet_);
  setUpdatesEnabled(false);
  clear();
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(QString::fromStdString(name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    addItem(item);
  }
  setUpdatesEnabled(true);
  scrollToTop();
}

std::string TCheckListBox::RowText(int row) const {
  const QListWidgetItem* row_item = item(row);
  return row_item ? row_item->text().toStdString() : std::string();
}

bool TCheckListBox::Checked(int row) const {
  const QListWidgetItem* row_item = item(row);
  return row_item != nullptr && row_item->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int row, bool checked) {
  QuietScope quiet(quiet_);
  if (QListWidgetItem* row_item = item(row)) row_item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TCheckListBox::ItemIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.front());
}

void TCheckListBox::SetItemIndex(int row) {
  QuietScope quiet(quiet_);
  if (row < 0 || row >= count()) {
    clearSelection();
    return;
  }
  setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TCheckListBox::mousePressEvent(QMouseEvent* event) {
  row_before_press_ = ItemIndex();
  clicked_ = false;
  QListWidget::mousePressEvent(event);
}

void TCheckListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListWidget::mouseReleaseEvent(event);
  // A click on a row counts, and so does a drag that ends on another row
  // than the one selected before (Qt reports no click for it). It is
  // reported once the button is up, so that a box the handler opens does
  // not interrupt the gesture.
  const bool report = clicked_ || ItemIndex() != row_before_press_;
  clicked_ = false;
  if (report && OnClick) OnClick();
}

void TCheckListBox::keyPressEvent(QKeyEvent* event) {
  const int before = ItemIndex();
  QListWidget::keyPressEvent(event);
  // A keyboard move that selects another row counts as a click on it.
  if (ItemIndex() != before && ItemIndex() >= 0 && OnClick) OnClick();
}

}  // namespace mirelo
