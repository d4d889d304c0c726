#include "core/picture_loading.h"

#include <memory>

#include "gif/model/gif_frame.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/exceptions.h"
#include "platform/picture.h"

namespace mirelo {

void LoadPictureToConvert(TPicture& picture, const std::string& path, TStream& stream) {
  if (FileExtension(path) != "gif") {
    picture.LoadFromOpenFile(path, stream);
    return;
  }
  // A GIF converts as its still picture, frame 0: frames after it would only
  // take time and memory (a few kilobytes can hold thousands of them).
  auto gif = std::make_unique<TGIFImage>();
  gif->LoadFromStream(stream, 1);
  if (gif->Frames().Count() == 0 || gif->Frames().Frame(0).Empty())
    throw Exception("the GIF file has no frame to convert");
  picture.SetGraphic(std::move(gif));
}

}  // namespace mirelo
