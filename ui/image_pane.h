// TImage: an image pane that shows the picture it holds stretched over its
// whole area. The graphic draws itself into a 32-bit bitmap of the pane's
// size and those pixels are put on screen as they are; while the picture is
// empty the pane draws nothing, so the panel behind it shows its caption.
#pragma once

#include <QWidget>

#include "platform/picture.h"

namespace mirelo {

class TImage : public QWidget {
 public:
  explicit TImage(QWidget* parent = nullptr);
  ~TImage() override;

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  // Whether a non-empty graphic covers the pane.
  bool ShowsPicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPicture picture_;
};

}  // namespace mirelo
