// Small controls the windows are built from: captioned panels, splitters
// that resize their neighbour, hints, and the glyphs on picture buttons.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QString>
#include <QWidget>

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
// the target lies on its right or below it instead.
class TSplitter : public QWidget {
 public:
  TSplitter(Qt::Orientation bar, QWidget* target, bool target_after, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  static constexpr int kThickness = 3;
  static constexpr int kMinimumSize = 30;
  Qt::Orientation bar_;
  QWidget* target_;
  bool target_after_;
  int press_position_ = 0;
  int press_size_ = 0;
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
