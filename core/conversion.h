// Single-file conversion: the bitmap a source pane holds becomes one JPEG,
// PNG or GIF file in the output folder, optionally rotated first. The window
// and the command-line converter call the same routines, so their files are
// byte-identical for the same settings.
#pragma once

#include <cstdint>
#include <string>

#include "core/encoder_settings.h"
#include "platform/graphic.h"
#include "platform/picture.h"

namespace mirelo {

// The output kind, as the drop-down list orders it; any other value means JPEG.
inline constexpr int32_t kConvKindJpeg = 0;
inline constexpr int32_t kConvKindPng = 1;
inline constexpr int32_t kConvKindGif = 2;

// ".jpg", ".png" or ".gif" for the kind.
const char* OutputExtension(int32_t conv_kind);
// The last path component of a name.
std::string BareName(const std::string& name);
// The bare name with its extension (from the last dot) replaced by
// `extension`, or with `extension` appended when it has no dot.
std::string OutputFileName(const std::string& source_name, const std::string& extension);
// folder + separator + name; the root folder "/" keeps its one separator.
std::string JoinPath(const std::string& folder, const std::string& name);
// Where a conversion of `source_name` writes: the output folder joined with
// the output file name.
std::string OutputPathFor(const std::string& source_name, const std::string& output_folder,
                          const std::string& extension);
// 0, or the angle of the last pressed button in the order 90, 180, 270.
int RotationAngle(bool down90, bool down180, bool down270);

// What a conversion reads from the window's controls.
struct ConversionSettings {
  int32_t conv_kind = kConvKindJpeg;
  int angle = 0;
  bool grayscale = false;  // JPEG only
  std::string output_folder;
  // Left at its defaults by the window.
  EncoderSettings encoder;
  // When set, the file is written to this stream instead of the output
  // folder (mirelo-convert -o -); the output path is worked out all the same.
  TStream* output_stream = nullptr;
};

// The source preview and the scratch image of one conversion. The source
// pane's bitmap is read, never the source file; the scratch image holds the
// rotated copy and is empty before and after.
struct ConversionPanes {
  TPicture& source;
  TPicture& scratch;
};

// Each returns false and leaves `output_path` alone when `source_name` is
// empty; otherwise writes the file, stores its full path in `output_path` and
// returns true. Failures are raised.
bool ConvertToJpeg(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                   std::string& output_path);
bool ConvertToPng(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path);
bool ConvertToGif(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path);
// 1 → PNG, 2 → GIF, anything else → JPEG.
bool ConvertByKind(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                   std::string& output_path);
// The source bitmap as a Windows bitmap file (for inspecting what a decoder
// produced), rotated like the others.
bool ConvertToBmp(ConversionPanes panes, const std::string& source_name, const ConversionSettings& settings,
                  std::string& output_path);

// Saves the graphic so that an earlier file of that name survives a failed
// encode: the bytes go to a new file in the same folder, which replaces the
// target only once the encoder succeeded and is removed otherwise. A target
// that cannot be written raises "ファイル %s を作成できません" before anything
// is encoded.
void SaveGraphicReplacing(TGraphic& graphic, const std::string& path);

}  // namespace mirelo
