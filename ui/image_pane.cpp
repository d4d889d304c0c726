#include "ui/image_pane.h"

#include <QImage>
#include <QPainter>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace mirelo {

TImage::TImage(QWidget* parent) : QWidget(parent) {
  picture_.OnChange = [this](TObject*) { update(); };
}

TImage::~TImage() { picture_.OnChange = nullptr; }

bool TImage::ShowsPicture() const {
  const TGraphic* graphic = picture_.Graphic();
  return graphic != nullptr && !graphic->Empty();
}

void TImage::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  if (!ShowsPicture() || w <= 0 || h <= 0) return;

  TBitmap frame(w, h, TPixelFormat::pf32bit);
  const QColor background = palette().color(backgroundRole());
  frame.Canvas().Brush.color = RGB(static_cast<uint8_t>(background.red()), static_cast<uint8_t>(background.green()),
                                   static_cast<uint8_t>(background.blue()));
  frame.Canvas().FillRect(TRect{0, 0, w, h});
  frame.Canvas().StretchDraw(TRect{0, 0, w, h}, *picture_.Graphic());

  // Qt's 32-bit RGB format wants the fourth byte of every pixel at 255.
  for (int y = 0; y < h; ++y) {
    uint8_t* row = frame.ScanLine(y);
    for (int x = 0; x < w; ++x) row[4 * x + 3] = 0xFF;
  }

  // The rows lie bottom-up in memory: show them through a vertical flip
  // rather than copying them.
  const TBitmap& pixels = frame;
  const bool bottom_up = pixels.BottomUp();
  const uint8_t* first = pixels.ScanLine(bottom_up ? h - 1 : 0);
  const QImage image(first, w, h, static_cast<qsizetype>(pixels.RowStride()), QImage::Format_RGB32);
  QPainter painter(this);
  if (bottom_up) {
    painter.translate(0, h);
    painter.scale(1, -1);
  }
  painter.drawImage(0, 0, image);
}

}  // namespace mirelo
