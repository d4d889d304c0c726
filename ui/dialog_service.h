// Every box the windows open goes through one service: message boxes, the
// one-line input box, the picture file chooser, modal dialogs, the default
// error box and the desktop's document opener. The program uses the Qt
// implementation; tests script the answers and read the texts.
#pragma once

#include <exception>
#include <string>

#include "platform/exceptions.h"

class QDialog;
class QWidget;

namespace mirelo {

enum class MessageIcon { None, Information, Warning, Error };

class DialogService {
 public:
  virtual ~DialogService() = default;

  // A message box with an OK button only. Texts may break lines with "\r".
  virtual void ShowMessage(QWidget* parent, const std::string& caption, const std::string& text, MessageIcon icon) = 0;
  // A one-line input box; cancel gives the empty text.
  virtual std::string InputBox(QWidget* parent, const std::string& caption, const std::string& prompt,
                               const std::string& default_text) = 0;
  // A file chooser with a picture preview. `filter` is "description|pattern";
  // patterns match without regard to case. Empty after cancel.
  virtual std::string ChoosePictureFile(QWidget* parent, const std::string& filter) = 0;
  // Shows a dialog modally and returns its result code.
  virtual int ShowModal(QDialog& dialog) = 0;
  // The box that shows an error no handler caught.
  virtual void ShowError(QWidget* parent, const std::string& text) = 0;
  // Opens a document with the desktop's program for it; failures are silent.
  virtual void OpenDocument(const std::string& path) = 0;
};

// The service the program runs with.
class QtDialogService : public DialogService {
 public:
  void ShowMessage(QWidget* parent, const std::string& caption, const std::string& text, MessageIcon icon) override;
  std::string InputBox(QWidget* parent, const std::string& caption, const std::string& prompt,
                       const std::string& default_text) override;
  std::string ChoosePictureFile(QWidget* parent, const std::string& filter) override;
  int ShowModal(QDialog& dialog) override;
  void ShowError(QWidget* parent, const std::string& text) override;
  void OpenDocument(const std::string& path) override;
};

// Runs one event handler. An error it lets out goes to the error box and the
// program goes on; an abort is silent.
template <typename Handler>
void RunHandler(DialogService& dialogs, QWidget* parent, Handler&& handler) {
  try {
    handler();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    dialogs.ShowError(parent, error.what());
  }
}

}  // namespace mirelo
