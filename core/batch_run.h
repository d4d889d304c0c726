// The batch conversion's steps, apart from the window that hosts them: every
// checked input row is loaded into the source preview, converted and shown
// on the output side, with the progress in the status bar.
#pragma once

#include <string>

namespace mirelo {

// What a batch run needs from the window.
class BatchHost {
 public:
  virtual ~BatchHost() = default;

  // Disables (true) or enables (false) the buttons that must not be used
  // while a run is going on.
  virtual void LockButtons(bool locked) = 0;
  // The rows of the input list, as its file list holds them.
  virtual int InputRowCount() const = 0;
  virtual bool InputRowChecked(int row) const = 0;
  virtual std::string InputRowText(int row) const = 0;
  // The input folder the rows belong to.
  virtual std::string InputFolder() const = 0;
  // Loads a file into the source preview.
  virtual void LoadSource(const std::string& path) = 0;
  // Converts the source preview under the row's name with the current kind
  // and settings; false when nothing was written.
  virtual bool ConvertSource(const std::string& source_name, std::string& output_path) = 0;
  // Re-lists the output folder and shows the written file.
  virtual void ShowConverted(const std::string& output_path) = 0;
  // Shows a status text at once (the run does not return to the event loop).
  virtual void ShowStatus(const std::string& text) = 0;
};

// Runs the batch. An error ends the run at that file and is passed on after
// the buttons are enabled again; the status bar then keeps the last progress
// text.
void RunBatch(BatchHost& host);

}  // namespace mirelo
