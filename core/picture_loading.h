// Loading the picture a conversion of a file reads, when nothing shows it
// (mirelo-convert): the loader's graphic for the file's extension, except
// that of a GIF only what a still picture shows is read. The window keeps
// loading every frame, which it plays.
#pragma once

#include <string>

namespace mirelo {

class TPicture;
class TStream;

// Loads `path`, already open as `stream`, into `picture`. A GIF is read up
// to and including frame 0 (TGIFImage::LoadFromStream with a frame limit of 1); one
// without an image there raises Exception "the GIF file has no frame to
// convert". What the reader had to guess is in the graphic's ReadWarnings.
void LoadPictureToConvert(TPicture& picture, const std::string& path, TStream& stream);

}  // namespace mirelo
