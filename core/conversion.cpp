#include "core/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/rotation.h"
#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/jpeg_image.h"
#include "platform/stream.h"
#include "png/pngimage.h"

namespace mirelo {

const char* OutputExtension(int32_t conv_kind) {
  switch (conv_kind) {
    case kConvKindPng: return ".png";
    case kConvKindGif: return ".gif";
    default: return ".jpg";
  }
}

std::string BareName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string OutputFileName(const std::string& source_name, const std::string& extension) {
  const std::string bare = BareName(source_name);
  const size_t dot = bare.find_last_of('.');
  return (dot == std::string::npos ? bare : bare.substr(0, dot)) + extension;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string OutputPathFor(const std::string& source_name, const std::string& output_folder,
                          const std::string& extension) {
  return JoinPath(output_folder, OutputFileName(source_name, extension));
}

int RotationAngle(bool down90, bool down180, bool down270) {
  int angle = 0;
  if (down90) angle = 90;
  if (down180) angle = 180;
  if (down270) angle = 270;
  return angle;
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

[[noreturn]] void CannotCreate(const std::string& path) {
  throw EFCreateError(Format(texts::kCannotCreateFile, path.c_str()));
}

// Opens a new, hidden file beside `path` (so that file lists never show it
// half written).
int OpenTemporaryBeside(const std::string& path, std::string& temporary) {
  const std::string stem = JoinPath(FolderOf(path), "." + BareName(path) + ".");
  const auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (std::hash<std::thread::id>{}(std::this_thread::get_id()) << 1) ^
                    static_cast<unsigned long long>(::getpid());
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    temporary = stem + std::to_string((seed + attempt * 7919) % 1000000007ull) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Which encoder a conversion makes, and what it sets before assigning.
using EncoderFactory = std::function<std::unique_ptr<TGraphic>(const ConversionSettings&)>;

bool Convert(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
             const std::string& extension, const EncoderFactory& make_encoder, std::string& output_path) {
  if (source_name.empty()) return false;
  output_path = OutputPathFor(source_name, settings.output_folder, extension);
  // The scratch image is emptied however the conversion ends.
  struct EmptyScratch {
    TPicture& scratch;
    ~EmptyScratch() { scratch.Assign(nullptr); }
  } empty_scratch{panes.scratch};

  std::unique_ptr<TGraphic> encoder = make_encoder(settings);
  TBitmap* bitmap = &panes.source.Bitmap();
  if (settings.angle != 0) {
    panes.scratch.Assign(&panes.source);
    RotateImage(panes.scratch, settings.angle);
    bitmap = &panes.scratch.Bitmap();
  }
  encoder->Assign(bitmap);
  SaveGraphicReplacing(*encoder, output_path);
  return true;
}

std::unique_ptr<TGraphic> MakeJpegEncoder(const ConversionSettings& settings) {
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->SetGrayscale(settings.grayscale);
  return jpeg;
}

}  // namespace

void SaveGraphicReplacing(TGraphic& graphic, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || ::access(path.c_str(), W_OK) != 0))
    CannotCreate(path);
  std::string temporary;
  const int fd = OpenTemporaryBeside(path, temporary);
  if (fd < 0) CannotCreate(path);
  TFileStream stream(fd, temporary);
  try {
    graphic.SaveToStream(stream);
    if (!stream.Close()) throw EWriteError(texts::kStreamWriteError);
    if (::rename(temporary.c_str(), path.c_str()) != 0) CannotCreate(path);
  } catch (...) {
    stream.Close();
    ::unlink(temporary.c_str());
    throw;
  }
}

bool ConvertToJpeg(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                   std::string& output_path) {
  return Convert(panes, source_name, settings, ".jpg", MakeJpegEncoder, output_path);
}

bool ConvertToPng(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path) {
  return Convert(panes, source_name, settings, ".png",
                 [](const ConversionSettings&) -> std::unique_ptr<TGraphic> { return std::make_unique<TPNGObject>(); },
                 output_path);
}

bool ConvertToGif(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path) {
  return Convert(panes, source_name, settings, ".gif",
                 [](const ConversionSettings&) -> std::unique_ptr<TGraphic> { return std::make_unique<TGIFImage>(); },
                 output_path);
}

bool ConvertByKind(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                   std::string& output_path) {
  switch (settings.conv_kind) {
    case kConvKindPng: return ConvertToPng(panes, source_name, settings, output_path);
    case kConvKindGif: return ConvertToGif(panes, source_name, settings, output_path);
    default: return ConvertToJpeg(panes, source_name, settings, output_path);
  }
}

bool ConvertToBmp(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path) {
  return Convert(panes, source_name, settings, ".bmp",
                 [](const ConversionSettings&) -> std::unique_ptr<TGraphic> { return std::make_unique<TBitmap>(); },
                 output_path);
}

}  // namespace mirelo
