/*
 * Turns the window's state into file masks and message texts, as functions that keep no state of
 * their own. The two status functions test their conditions in order and the first match decides;
 * an empty optional tells the caller to leave the status bar as it is.
 */
#include "core/window_rules.h"

#include "core/conversion.h"
#include "core/settings_file.h"
#include "core/window_texts.h"
#include "platform/exceptions.h"

namespace mirelo {

const char* OutputListMask(int32_t conv_kind) {
  switch (conv_kind) {
    case kConvKindPng: return "*.png";
    case kConvKindGif: return "*.gif";
    default: return "*.jpg";
  }
}

// The patterns are joined by a semicolon; a mixed-case ending such as ".Jpg" is in neither.
const char* FolderDialogMask(int32_t conv_kind) {
  switch (conv_kind) {
    case kConvKindPng: return "*.png;*.PNG";
    case kConvKindGif: return "*.gif;*.GIF";
    default: return "*.jpg;*.JPG";
  }
}

std::string InvalidPathMessage(Side side, const std::string& folder) {
  return std::string(side == Side::Input ? texts::kInputSideInvalid : texts::kOutputSideInvalid) + texts::kInvalidPath +
         "\r「" + folder + "」";
}

// 3 and 12 end the text with "(3/12)".
std::string BatchProgressText(int32_t done, int32_t total) {
  return Format(texts::kStatusBatchProgress, static_cast<int>(done), static_cast<int>(total));
}

std::string VersionMessage() { return std::string(kProgramTitle) + "  Version " + kProgramVersion + "\r\r"; }

std::optional<std::string> StatusAfterHistoryChange(Side changed, bool can_convert, bool other_folder_empty,
                                                    bool input_row_selected) {
  if (can_convert) return texts::kStatusChooseFile;
  // The folder still missing is on the side that did not change, so a change of the input side
  // asks for the output.
  if (other_folder_empty) return changed == Side::Input ? texts::kStatusChooseOutput : texts::kStatusChooseInput;
  if (!input_row_selected) return texts::kStatusChooseFile;
  // The other folder is set and a row is selected, yet the conversion rule fails: no text here
  // fits, so the old one stays.
  return std::nullopt;
}

std::optional<std::string> StatusAfterSync(Side reference, bool can_convert, const std::string& reference_folder,
                                           const std::string& other_folder) {
  if (can_convert) return std::nullopt;
  // Tested before the other side, so a set reference folder asks for a file whether or not the
  // other one is empty.
  if (!reference_folder.empty()) return texts::kStatusChooseFile;
  // Only the other side is set: ask for the reference side's folder.
  if (!other_folder.empty()) return reference == Side::Input ? texts::kStatusChooseInput : texts::kStatusChooseOutput;
  return texts::kStatusChooseFolders;
}

}  // namespace mirelo
