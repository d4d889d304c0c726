// TImage: an image pane that shows the picture it holds stretched over its
// whole area. The graphic draws itself into a 32-bit bitmap of the pane's
// size and those pixels are put on screen as they are; while the picture is
// empty the pane draws nothing, so the panel behind it shows its caption.
//
// A graphic that loaded but raises while it draws (damaged data that only
// drawing looks at) is reported once through the error box and not drawn
// again; the pane then stays empty until it gets another graphic.
#pragma once

#include <QWidget>
#include <string>

#include "platform/picture.h"

class QFileDialog;

namespace mirelo {

class DialogService;

class TImage : public QWidget {
 public:
  // Drawing errors go to `dialogs`' error box.
  explicit TImage(DialogService& dialogs, QWidget* parent = nullptr);
  ~TImage() override;

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  // Whether a non-empty graphic covers the pane (one whose drawing failed
  // does not).
  bool ShowsPicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Draws the graphic over the whole pane; raises what the graphic raises.
  void DrawGraphic();
  // Gives up on the present graphic and reports `message` (none for an abort).
  void StopDrawing(const std::string& message);

  DialogService& dialogs_;
  TPicture picture_;
  // The graphic whose drawing raised. Only compared, never used: a new
  // graphic always lives beside the old one for a moment before it replaces
  // it, so it never has the same address.
  const TGraphic* failed_graphic_ = nullptr;
};

// Puts a picture preview beside the file view of Qt's own file dialog; it
// shows the file under the cursor, and files it cannot load leave it empty.
// Returns the preview (owned by the dialog), or null when the dialog is not
// laid out on a grid.
TImage* AddPicturePreview(QFileDialog& dialog, DialogService& dialogs);

}  // namespace mirelo
