// Exceptions of the picture layer. Every error carries one UTF-8 message that
// the window shows as it is; the classes let callers tell the kinds apart.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace mirelo {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  // `detail`: the system's or a library's own words for the cause, kept
  // beside a fixed message ("Permission denied" beside "ファイル %s を作成で
  // きません"). The window shows the message alone, the command line both.
  Exception(std::string message, std::string detail) : message_(std::move(message)), detail_(std::move(detail)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  const std::string& Detail() const noexcept { return detail_; }

 private:
  std::string message_;
  std::string detail_;
};

// A silent abort: unwinds without any message being shown.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// clang-format off
class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EInvalidGraphicOperation : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EIniFileException : public Exception { using Exception::Exception; };
// clang-format on

// printf-style formatting for the fixed message texts ("ファイル %s は開けません").
template <typename... Args>
std::string Format(const char* pattern, Args&&... args) {
  int needed = std::snprintf(nullptr, 0, pattern, args...);
  if (needed <= 0) return pattern;
  std::string text(static_cast<size_t>(needed), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, args...);
  return text;
}

// Message texts shared by several places of the picture layer.
namespace texts {
inline constexpr const char* kInvalidBitmap = "ビットマップイメージが不正です";
inline constexpr const char* kUnknownExtension = "拡張子 .%s の画像形式は処理できません";
inline constexpr const char* kCannotOpenFile = "ファイル %s は開けません";
inline constexpr const char* kCannotCreateFile = "ファイル %s を作成できません";
inline constexpr const char* kStreamReadError = "ストリームの読み込みエラー";
inline constexpr const char* kStreamWriteError = "ストリームの書き込みエラー";
inline constexpr const char* kScanLineOutOfRange = "スキャンラインのインデックスが範囲外です";
inline constexpr const char* kCannotAssign = "%s を %s に代入できません";
inline constexpr const char* kOutOfMemory = "メモリが不足しています";
inline constexpr const char* kOutOfResources = "システムリソースが不足しています";
inline constexpr const char* kIniWriteError = "%s に書き込めません";
inline constexpr const char* kUnsupportedClipboardFormat = "Unsupported clipboard format";
}  // namespace texts

}  // namespace mirelo
