/*
 * Paints panel captions and button glyphs, stores hints, and turns mouse drags on a splitter into
 * new sizes for its neighbour. A press records the pointer position and the sizes at that moment;
 * each move works from that record, not from the previous move. If the target stretches in its
 * parent's box layout, the drag rewrites the stretch factors there, otherwise it fixes the
 * target's width or height.
 */
#include "ui/controls.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariant>
#include <algorithm>
#include <numeric>

namespace mirelo {

namespace {

constexpr int kCaptionMargin = 4;
constexpr int kGlyphSize = 16;

// Screen coordinates are needed because the splitter itself moves during a drag, which would shift
// positions measured relative to it.
QPoint GlobalPoint(QMouseEvent* event) { return event->globalPosition().toPoint(); }

// A small box, ticked or empty.
QIcon CheckBoxGlyph(bool ticked) {
  QPixmap pixmap(kGlyphSize, kGlyphSize);
  // A new pixmap's contents are undefined until it is filled.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(64, 64, 64), 1));
  painter.setBrush(Qt::white);
  // The half-pixel offsets centre the one-pixel pen on whole pixels, so antialiasing does not blur
  // the box's edges.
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

// Only repaints: a layout margin taken earlier from CaptionWidth keeps its old value.
void TPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

// Counts the margin on both sides, so a text 60 pixels wide takes 68.
int TPanel::CaptionWidth() const { return QFontMetrics(font()).horizontalAdvance(caption_) + 2 * kCaptionMargin; }

void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(kCaptionMargin, 0, -kCaptionMargin, 0);
  painter.drawText(area, (caption_left_ ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, caption_);
}

TSplitter::TSplitter(Qt::Orientation bar, QWidget* target, bool target_after, QWidget* parent)
    : QWidget(parent), bar_(bar), target_(target), target_after_(target_after) {
  // The orientation is that of the bar, not of the movement: a vertical bar is dragged sideways,
  // so its width is fixed and it shows the left-right cursor.
  if (bar_ == Qt::Vertical) {
    setFixedWidth(kThickness);
    setCursor(Qt::SplitHCursor);
  } else {
    setFixedHeight(kThickness);
    setCursor(Qt::SplitVCursor);
  }
}

int TSplitter::Extent(const QWidget* control) const {
  return bar_ == Qt::Vertical ? control->width() : control->height();
}

QBoxLayout* TSplitter::SharedRoom() const {
  auto* room = parentWidget() != nullptr ? qobject_cast<QBoxLayout*>(parentWidget()->layout()) : nullptr;
  if (room == nullptr) return nullptr;
  const int index = room->indexOf(target_);
  // Null covers a target outside the layout and one with stretch factor 0. In the main window the
  // side columns share their room, and the file list groups do not.
  return index >= 0 && room->stretch(index) > 0 ? room : nullptr;
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  const QPoint point = GlobalPoint(event);
  press_position_ = bar_ == Qt::Vertical ? point.x() : point.y();
  press_size_ = Extent(target_);
  press_shares_.clear();
  if (QBoxLayout* room = SharedRoom()) {
    for (int i = 0; i < room->count(); ++i) {
      const QWidget* control = room->itemAt(i)->widget();
      // Spacers and controls that do not stretch get a 0 so that the indices here match those of
      // the layout.
      press_shares_.push_back(control != nullptr && room->stretch(i) > 0 ? Extent(control) : 0);
    }
  }
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint point = GlobalPoint(event);
  int delta = (bar_ == Qt::Vertical ? point.x() : point.y()) - press_position_;
  // Moving towards a target on the far side shrinks it, so the sign turns: from 205 pixels, 40 to
  // the left gives 245.
  if (target_after_) delta = -delta;
  const int size = std::max(kMinimumSize, press_size_ + delta);
  // The recorded sizes serve only while the layout has as many items as at the press, since they
  // are looked up by index.
  if (QBoxLayout* room = SharedRoom(); room != nullptr && static_cast<int>(press_shares_.size()) == room->count()) {
    ShareRoom(*room, size);
  } else if (bar_ == Qt::Vertical) {
    target_->setFixedWidth(size);
  } else {
    target_->setFixedHeight(size);
  }
}

void TSplitter::ShareRoom(QBoxLayout& room, int size) {
  const int target_index = room.indexOf(target_);
  const int shared = std::accumulate(press_shares_.begin(), press_shares_.end(), 0);
  const int others = shared - press_shares_[static_cast<size_t>(target_index)];
  if (others <= 0) return;  // no other control to take room from
  // Leaves the others at least the minimum together: of 410 shared pixels the target gets at most
  // 380.
  size = std::min(size, shared - kMinimumSize);
  // Stretch factors in pixels divide the room in just these sizes when the
  // controls ask for no size of their own (an ignored size policy, as the
  // main window's side columns have).
  for (int i = 0; i < room.count(); ++i) {
    const int share = press_shares_[static_cast<size_t>(i)];
    if (share == 0) continue;
    // With 410 shared and a target of 245, the other column gets 205 * 165 / 205 = 165. The floor
    // of 1 matters because a factor of 0 would drop the control from the sharing.
    room.setStretch(i, i == target_index ? size : std::max(1, share * (shared - size) / others));
  }
}

void SetHint(QWidget* control, const QString& hint, bool shown) {
  control->setProperty("hint", hint);
  control->setToolTip(shown ? hint : QString());
}

// A control that was never given a hint yields an empty string.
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
