// The main window's rules that need no window: which mask a list uses, which
// folder a chosen file names, and which status text follows a change of
// folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirelo {

// The two sides of the window, numbered as the history boxes are.
enum class Side { Input = 1, Output = 2 };

inline constexpr const char* kInputMask = "*.bmp";
// "*.jpg", "*.png" or "*.gif" for the output kind (JPEG for unknown kinds).
const char* OutputListMask(int32_t conv_kind);
// The same with the upper-case pattern added, for the folder dialog.
const char* FolderDialogMask(int32_t conv_kind);

// "読み込み場所は無効なパス名です\r「folder」" and its output twin.
std::string InvalidPathMessage(Side side, const std::string& folder);
std::string BatchProgressText(int32_t done, int32_t total);
std::string VersionMessage();

// What one side's history box change leaves in the status bar, given the
// current-conversion rule's result, whether the other side's folder is empty
// and whether an input row is selected; nothing when the text stays.
std::optional<std::string> StatusAfterHistoryChange(Side changed, bool can_convert, bool other_folder_empty,
                                                    bool input_row_selected);

// The status after a sync button whose reference side is `reference`, given
// both folders as they were before it; nothing when the conversion rule
// holds.
std::optional<std::string> StatusAfterSync(Side reference, bool can_convert, const std::string& reference_folder,
                                           const std::string& other_folder);

}  // namespace mirelo
