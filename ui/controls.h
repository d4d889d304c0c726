// Small controls the windows are built from: captioned panels, splitters
// that resize their neighbour, hints, and the glyphs on picture buttons.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <vector>

class QBoxLayout;

namespace mirelo {

// A panel with a caption drawn behind its children, centred or at the left.
class TPanel : public QFrame {
 public:
  explicit TPanel(const QString& caption = QString(), QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void SetCaptionLeft(bool left) { caption_left_ = left; }
  // The width the caption takes at the left edge.
  int CaptionWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  bool caption_left_ = false;
};

// A bar between two controls; dragging it resizes `target`, the control on
// its left (vertical bar) or above it (horizontal bar). With `target_after`
// the target lies on its right or below it instead. A target that shares
// the room of its parent's box layout with other controls by stretch factor
// goes on sharing it: the drag moves room between it and them, and a larger
// window still widens them all. Any other target takes the dragged size as
// its fixed size.
class TSplitter : public QWidget {
 public:
  static constexpr int kThickness = 3;
  static constexpr int kMinimumSize = 30;  // the smallest size a drag leaves

  TSplitter(Qt::Orientation bar, QWidget* target, bool target_after, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // The parent's box layout when the target stretches in it, or null.
  QBoxLayout* SharedRoom() const;
  int Extent(const QWidget* control) const;
  // Gives the target `size` of the shared room and the other stretching
  // controls the rest, in the proportions they had at the press.
  void ShareRoom(QBoxLayout& room, int size);

  Qt::Orientation bar_;
  QWidget* target_;
  bool target_after_;
  int press_position_ = 0;
  int press_size_ = 0;
  // At the press, the size of each control of the shared room that
  // stretches (0 for the others).
  std::vector<int> press_shares_;
};

// Gives a control the name tests and the handlers find it by.
template <typename Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(name);
  return control;
}

// A control's hint: kept as its "hint" property, and shown as a tooltip only
// when `shown`.
void SetHint(QWidget* control, const QString& hint, bool shown);
QString Hint(const QWidget* control);

// Glyphs drawn for the picture buttons.
QIcon CheckAllGlyph();
QIcon UncheckAllGlyph();
QIcon HelpGlyph();

}  // namespace mirelo
