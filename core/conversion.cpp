/*
 * Turns the bitmap of a source pane into one encoded file. The ConvertTo functions differ in the
 * extension, the encoder factory and, for GIF, the expansion flag they pass to Convert, which
 * fixes the output path, rotates in the scratch picture if asked, and hands the resulting bitmap
 * to the encoder. The bytes then go to the caller's stream or through SaveGraphicReplacing, which
 * fills a temporary file before it touches the target. The scratch picture belongs to the caller
 * and is emptied on success and failure alike.
 */
#include "core/conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include "core/rotation.h"
#include "core/temporary_files.h"
#include "gif/gifimage.h"
#include "jpeg/jpeg_image.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/file_replace.h"
#include "platform/stream.h"
#include "png/pngimage.h"

namespace mirelo {

// These have to agree with the extensions the ConvertTo functions pass, and the default with that
// of ConvertByKind, or a path built from the kind would not be the one written.
const char* OutputExtension(int32_t conv_kind) {
  switch (conv_kind) {
    case kConvKindPng: return ".png";
    case kConvKindGif: return ".gif";
    default: return ".jpg";
  }
}

std::string BareName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  // "a/b.png" gives "b.png"; a name ending in "/" gives an empty string.
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string OutputFileName(const std::string& source_name, const std::string& extension) {
  const std::string bare = BareName(source_name);
  const size_t dot = bare.find_last_of('.');
  // The last dot alone counts: "a.tar.gz" with ".png" becomes "a.tar.png", and ".photo" becomes
  // just ".png".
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
  // Later tests overwrite earlier ones, so 90 and 270 both down give 270.
  if (down90) angle = 90;
  if (down180) angle = 180;
  if (down270) angle = 270;
  return angle;
}

namespace {

[[noreturn]] void CannotCreate(const std::string& path) {
  throw EFCreateError(Format(texts::kCannotCreateFile, path.c_str()));
}

// A picture without pixels has nothing to encode: JPEG would give an empty
// file, GIF a file without frames and BMP a picture of 0 × 0.
constexpr const char* kNoPixels = "幅または高さが 0 の画像は変換できません";
// A failed write names the output file and the system's reason.
constexpr const char* kCannotWriteFile = "ファイル %s に書き込めません (%s)";

// Which encoder a conversion makes, and what it sets before assigning.
using EncoderFactory = std::function<std::unique_ptr<TGraphic>(const ConversionSettings&)>;

// `expand_paletted`: a 1-, 4- or 8-bit picture is handed over as a 24-bit
// copy (see GifEncoderSettings::reduce_paletted).
bool Convert(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
             const std::string& extension, const EncoderFactory& make_encoder, std::string& output_path,
             bool expand_paletted = false) {
  if (source_name.empty()) return false;
  // Stored ahead of the pixel check and the encoding, so a caller that catches a failure still has
  // the intended path.
  output_path = OutputPathFor(source_name, settings.output_folder, extension);
  // The scratch image is emptied however the conversion ends.
  struct EmptyScratch {
    TPicture& scratch;
    // Declared before the encoder and therefore destroyed after it: the rotated bitmap stays in
    // place for as long as the encoder exists.
    ~EmptyScratch() { scratch.Assign(nullptr); }
  } empty_scratch{panes.scratch};

  TBitmap* bitmap = &panes.source.Bitmap();
  // Tested before a temporary file is made, so an empty picture leaves an earlier output file as
  // it was.
  if (bitmap->Width() == 0 || bitmap->Height() == 0) throw EInvalidGraphic(kNoPixels);
  std::unique_ptr<TGraphic> encoder = make_encoder(settings);
  if (settings.angle != 0) {
    panes.scratch.Assign(&panes.source);
    RotateImage(panes.scratch, settings.angle);
    // From here the rotated copy is what gets encoded; the source pane keeps its orientation.
    bitmap = &panes.scratch.Bitmap();
  }
  TBitmap expanded;
  // Looks at whichever bitmap is current, the source's or the rotated one. The format change is
  // made on a local copy, so neither of them loses its palette.
  if (expand_paletted && IsPaletted(bitmap->PixelFormat())) {
    expanded.Assign(bitmap);
    expanded.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap = &expanded;
  }
  // The factory has to have applied the settings by now, because a GIF reduces its colours while
  // it imports the bitmap.
  encoder->Assign(bitmap);
  // The stream is borrowed: it is neither closed nor deleted here, and no temporary file stands
  // between it and the encoder.
  if (settings.output_stream != nullptr) {
    encoder->SaveToStream(*settings.output_stream);
  } else {
    SaveGraphicReplacing(*encoder, output_path);
  }
  return true;
}

std::unique_ptr<TGraphic> MakeJpegEncoder(const ConversionSettings& settings) {
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->SetGrayscale(settings.grayscale);
  jpeg->SetCompressionQuality(settings.encoder.jpeg.quality);
  jpeg->SetProgressiveEncoding(settings.encoder.jpeg.progressive);
  return jpeg;
}

std::unique_ptr<TGraphic> MakePngEncoder(const ConversionSettings& settings) {
  auto png = std::make_unique<TPNGObject>();
  png->FilterChoice = settings.encoder.png.filters;
  png->ZlibLevel = settings.encoder.png.zlib_level;
  png->InterlaceKind = settings.encoder.png.interlace_kind;
  return png;
}

std::unique_ptr<TGraphic> MakeGifEncoder(const ConversionSettings& settings) {
  auto gif = std::make_unique<TGIFImage>();
  gif->reductionMethod = settings.encoder.gif.reduction_method;
  gif->reductionDepth = settings.encoder.gif.reduction_depth;
  gif->ditherKind = settings.encoder.gif.dither_kind;
  gif->customPalette = settings.encoder.gif.custom_palette;
  return gif;
}

}  // namespace

void SaveGraphicReplacing(TGraphic& graphic, const std::string& path) {
  struct stat replaced {};
  const bool replacing = ::stat(path.c_str(), &replaced) == 0;
  // Replacing a file depends on the folder's permissions, not on the file's own, so a
  // write-protected target has to be refused explicitly. When stat fails, the path is treated as
  // new and creating the temporary file decides.
  if (replacing && (S_ISDIR(replaced.st_mode) || ::access(path.c_str(), W_OK) != 0)) CannotCreate(path);
  std::string temporary;
  // In the target's own folder the new file is on the same file system, so it can take over the
  // name without its bytes being copied.
  const int fd = CreateTemporaryFile(FolderOf(path), temporary);
  if (fd < 0) CannotCreate(path);
  TFileStream stream(fd, temporary);
  try {
    graphic.SaveToStream(stream);
    // After the writes, which may clear set-id bits. Failing that the file
    // has the mode and owner every new file gets: no reason to refuse it.
    if (replacing && S_ISREG(replaced.st_mode)) (void)KeepReplacedAttributes(fd, replaced);
    // Some write errors surface only on closing, so the result is checked before the commit;
    // otherwise a truncated file could replace a good one.
    if (!stream.Close()) throw EWriteError(texts::kStreamWriteError);
    if (!CommitTemporaryFile(temporary, path)) CannotCreate(path);
  } catch (...) {
    stream.Close();
    DiscardTemporaryFile(temporary);
    // An error recorded by the stream is the root cause, so it replaces whatever exception
    // arrived, and it names the target instead of the temporary file. Without one, the original
    // exception goes on unchanged.
    if (stream.LastError() != 0)
      throw EWriteError(Format(kCannotWriteFile, path.c_str(), std::strerror(stream.LastError())));
    throw;
  }
}

bool ConvertToJpeg(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                   std::string& output_path) {
  return Convert(panes, source_name, settings, ".jpg", MakeJpegEncoder, output_path);
}

bool ConvertToPng(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path) {
  return Convert(panes, source_name, settings, ".png", MakePngEncoder, output_path);
}

bool ConvertToGif(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path) {
  return Convert(panes, source_name, settings, ".gif", MakeGifEncoder, output_path,
                 settings.encoder.gif.reduce_paletted);
}

bool ConvertByKind(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                   std::string& output_path) {
  switch (settings.conv_kind) {
    case kConvKindPng: return ConvertToPng(panes, source_name, settings, output_path);
    case kConvKindGif: return ConvertToGif(panes, source_name, settings, output_path);
    default: return ConvertToJpeg(panes, source_name, settings, output_path);
  }
}

// ConvertByKind never leads here. The encoder takes no settings, but the angle, folder and stream
// still apply.
bool ConvertToBmp(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path) {
  return Convert(
      panes, source_name, settings, ".bmp",
      [](const ConversionSettings&) -> std::unique_ptr<TGraphic> { return std::make_unique<TBitmap>(); }, output_path);
}

}  // namespace mirelo
