#include "ui/image_pane.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <exception>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "ui/dialog_service.h"

namespace mirelo {

TImage::TImage(DialogService& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  picture_.OnChange = [this](TObject*) {
    if (picture_.Graphic() != failed_graphic_) failed_graphic_ = nullptr;
    update();
  };
}

TImage::~TImage() { picture_.OnChange = nullptr; }

bool TImage::ShowsPicture() const {
  const TGraphic* graphic = picture_.Graphic();
  return graphic != nullptr && graphic != failed_graphic_ && !graphic->Empty();
}

void TImage::paintEvent(QPaintEvent*) {
  if (!ShowsPicture() || width() <= 0 || height() <= 0) return;
  // Painting is not a handler: nothing may leave it, or the program ends.
  try {
    DrawGraphic();
  } catch (const EAbort&) {
    StopDrawing("");
  } catch (const std::exception& error) {
    StopDrawing(error.what());
  }
}

void TImage::DrawGraphic() {
  const int w = width(), h = height();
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

void TImage::StopDrawing(const std::string& message) {
  failed_graphic_ = picture_.Graphic();
  if (message.empty()) return;
  // The error box is modal: it opens once this paint is over, not inside it.
  QMetaObject::invokeMethod(
      this, [this, message] { dialogs_.ShowError(window(), message); }, Qt::QueuedConnection);
}

TImage* AddPicturePreview(QFileDialog& dialog, DialogService& dialogs) {
  // Qt's own file dialog is laid out on a grid: the preview takes a column
  // of its own at the right.
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid == nullptr) return nullptr;
  auto* preview = new TImage(dialogs, &dialog);
  preview->setMinimumSize(160, 120);
  grid->addWidget(preview, 1, grid->columnCount(), 3, 1);
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
    try {
      preview->Picture().LoadFromFile(path.toStdString());
    } catch (const std::exception&) {
      preview->Picture().Assign(nullptr);  // a preview only: nothing to report
    }
  });
  return preview;
}

}  // namespace mirelo
