// A dialog service for window tests: every box is recorded instead of shown,
// and the answers come from the test.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog_service.h"

namespace mirelo::testing {

class ScriptedDialogs : public DialogService {
 public:
  struct Message {
    std::string caption;
    std::string text;
    MessageIcon icon;
  };

  std::vector<Message> messages;
  std::vector<std::string> errors;
  std::vector<std::string> opened_documents;
  std::vector<std::string> input_captions;
  std::vector<std::string> file_filters;
  // Answers for the next boxes, in order; an unscripted box gets the empty
  // answer (cancel).
  std::deque<std::string> input_answers;
  std::deque<std::string> file_answers;
  // Plays the user's part in a modal dialog; without it the dialog is
  // closed through its title bar.
  std::function<void(QDialog&)> modal_script;

  void ShowMessage(QWidget*, const std::string& caption, const std::string& text, MessageIcon icon) override {
    messages.push_back({caption, text, icon});
  }
  std::string InputBox(QWidget*, const std::string& caption, const std::string&, const std::string&) override {
    input_captions.push_back(caption);
    return Next(input_answers);
  }
  std::string ChoosePictureFile(QWidget*, const std::string& filter) override {
    file_filters.push_back(filter);
    return Next(file_answers);
  }
  int ShowModal(QDialog& dialog) override;
  void ShowError(QWidget*, const std::string& text) override { errors.push_back(text); }
  void OpenDocument(const std::string& path) override { opened_documents.push_back(path); }

 private:
  static std::string Next(std::deque<std::string>& answers) {
    if (answers.empty()) return "";
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// The dialogs that get the errors of calls served from the event loop.
ScriptedDialogs& EventLoopDialogs();

}  // namespace mirelo::testing
