// The texts the main window and the folder dialog show.
#pragma once

namespace mirelo::texts {

// Status bar.
inline constexpr const char* kStatusChooseFolders =
    "読み込むファイルのフォルダと変更後の出力先を[参照]ボタンを押して指定して下さい";
// Also the status after a history change that makes conversion possible, not only when a file is
// missing.
inline constexpr const char* kStatusChooseFile = "変換したいファイルを指定して下さい";
inline constexpr const char* kStatusChooseOutput = "出力先パス名を指定して下さい";
inline constexpr const char* kStatusChooseInput = "読み込み場所パス名を指定して下さい";
inline constexpr const char* kStatusReady = "[変換]ボタンで変換されます";
// BatchProgressText fills the two %d with the pictures done and the total, in that order; a
// translation must keep both, as int conversions.
inline constexpr const char* kStatusBatchProgress = "画像の一括変換中.. (%d/%d)";
inline constexpr const char* kStatusBatchDone = "画像の一括変換が終了しました";

// Message boxes.
inline constexpr const char* kConfirmCaption = "確認";
// The opening of a sentence that InvalidPathMessage completes with kInvalidPath and the folder in
// brackets. This text and its output twin must therefore read on into the same ending.
inline constexpr const char* kInputSideInvalid = "読み込み場所は";
inline constexpr const char* kOutputSideInvalid = "出力先は";
inline constexpr const char* kInvalidPath = "無効なパス名です";
inline constexpr const char* kNoOutputFolder = "出力先が指定されていません。[参照]ボタンで出力先を指定して下さい";
inline constexpr const char* kVersionCaption = "バージョン情報";
// The characters after the blank line are the forbidden ones; the doubled backslash shows as one.
inline constexpr const char* kForbiddenFolderName = "下記のいずれかが入っている文字列は指定出来ません\r\r:\\/,?*";
inline constexpr const char* kMakeFolderCaption = "Make Folder Name";

// Captions and hints of controls whose text changes.
inline constexpr const char* kColourCaption = "カ";
inline constexpr const char* kColourHint = "カラーで出力します（通常）";
inline constexpr const char* kGrayscaleCaption = "モ";
inline constexpr const char* kGrayscaleHint = "256階調モノクロで出力します";
inline constexpr const char* kSourcePaneCaption = "変換前の画像";
inline constexpr const char* kResultPaneCaption = "変更後の画像";
inline constexpr const char* kDialogPaneCaption = "画像";
inline constexpr const char* kOutputDialogTitle = "出力先を開く";

}  // namespace mirelo::texts
