#include "ui/controls.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariant>
#include <algorithm>

namespace mirelo {

namespace {

constexpr int kCaptionMargin = 4;
constexpr int kGlyphSize = 16;

QPoint GlobalPoint(QMouseEvent* event) { return event->globalPosition().toPoint(); }

// A small box, ticked or empty.
QIcon CheckBoxGlyph(bool ticked) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(64, 64, 64), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(2.5, 2.5, 11, 11));
  if (ticked) {
    painter.setPen(QPen(QColor(0, 110, 0), 2));
    painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 4.5)}));
  }
  return QIcon(pixmap);
}

}  // namespace

TPanel::TPanel(const QString& caption, QWidget* parent) : QFrame(parent), caption_(caption) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

void TPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

int TPanel::CaptionWidth() const {
  return QFontMetrics(font()).horizontalAdvance(caption_) + 2 * kCaptionMargin;
}

void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(kCaptionMargin, 0, -kCaptionMargin, 0);
  painter.drawText(area, (caption_left_ ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, caption_);
}

TSplitter::TSplitter(Qt::Orientation bar, QWidget* target, bool target_after, QWidget* parent)
    : QWidget(parent), bar_(bar), target_(target), target_after_(target_after) {
  if (bar_ == Qt::Vertical) {
    setFixedWidth(kThickness);
    setCursor(Qt::SplitHCursor);
  } else {
    setFixedHeight(kThickness);
    setCursor(Qt::SplitVCursor);
  }
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  const QPoint point = GlobalPoint(event);
  press_position_ = bar_ == Qt::Vertical ? point.x() : point.y();
  press_size_ = bar_ == Qt::Vertical ? target_->width() : target_->height();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = GlobalPoint(event);
  int delta = (bar_ == Qt::Vertical ? point.x() : point.y()) - press_position_;
  if (target_after_) delta = -delta;
  const int size = std::max(kMinimumSize, press_size_ + delta);
  if (bar_ == Qt::Vertical)
    target_->setFixedWidth(size);
  else
    target_->setFixedHeight(size);
}

void SetHint(QWidget* control, const QString& hint, bool shown) {
  control->setProperty("hint", hint);
  control->setToolTip(shown ? hint : QString());
}

QString Hint(const QWidget* control) { return control->property("hint").toString(); }

QIcon CheckAllGlyph() { return CheckBoxGlyph(true); }
QIcon UncheckAllGlyph() { return CheckBoxGlyph(false); }

QIcon HelpGlyph() {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(40, 90, 200));
  painter.drawEllipse(QRectF(1, 1, 14, 14));
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, kGlyphSize, kGlyphSize), Qt::AlignCenter, "?");
  return QIcon(pixmap);
}

}  // namespace mirelo
