// Feeds arbitrary bytes to the GIF reader and to the block walker alone,
// without drawing: fast, so that it reaches deep into the block structure of
// files with many frames. The reader must load the bytes or raise one of its
// errors; the walker must find frame 0 where the reader found it, of the
// same size (the converter's memory estimate walks the file this way), and
// a load up to frame 0 must give the same frame 0 as a whole load.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "gif/base/gif_exception.h"
#include "gif/coding/gif_block_walker.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_lists.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

using namespace mirelo;

// Small frames keep the pixel decoding short; the walk is what is fuzzed.
constexpr uint64_t kPictureBytes = uint64_t{1} << 16;
constexpr size_t kFrames = 4096;

struct WalkEnded {};
[[noreturn]] void EndWalk() { throw WalkEnded{}; }

// Frame 0's descriptor as the walker finds it.
std::optional<TImageDescriptor> WalkToFirstImage(const uint8_t* data, size_t size) {
  TSpanStream stream({data, size});
  StreamByteReader in(stream, &EndWalk);
  TGIFFirstImage first;
  try {
    const TLogicalScreenDescriptor screen = ReadGifScreen(in);
    if ((screen.PackedFields() & gif_blocks::kGlobalTableFlag) != 0)
      in.SeekRelative(static_cast<int64_t>(ColorTableBytes(screen.PackedFields())));
    if (NextGifBlock(in) == TGIFBlockStart::kFrame) WalkGifFrame(in, screen.Width(), screen.Height(), first);
  } catch (const WalkEnded&) {
  } catch (const GIFException&) {
  }
  return first.descriptor;
}

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TGIFImage whole;
  whole.pictureSizeLimit = kPictureBytes;
  bool whole_loaded = true;
  {
    TSpanStream stream({data, size});
    try {
      whole.LoadFromStream(stream, kFrames);
    } catch (const Exception&) {
      whole_loaded = false;
    }
  }
  TGIFImage still;
  still.pictureSizeLimit = kPictureBytes;
  {
    TSpanStream stream({data, size});
    try {
      still.LoadFromStream(stream, 1);
    } catch (const Exception&) {
      // A whole load reads frame 0 the same way: it fails there too.
      if (whole_loaded) Fail("a load up to frame 0 failed where the whole load did not");
      return 0;
    }
  }
  if (still.Frames().Count() > 1) Fail("a load up to frame 0 read more frames");
  if (still.Frames().Count() == 0) return 0;
  const TGIFSubImage& frame = still.Frames().Frame(0);
  if (whole.Frames().Count() == 0) Fail("a whole load lost frame 0");
  const TGIFSubImage& same = whole.Frames().Frame(0);
  if (frame.Width() != same.Width() || frame.Height() != same.Height() || frame.IndexCount() != same.IndexCount())
    Fail("frame 0 differs between a load up to it and a whole load");
  if (frame.Empty()) return 0;
  const std::optional<TImageDescriptor> walked = WalkToFirstImage(data, size);
  if (!walked || walked->Width() != frame.Width() || walked->Height() != frame.Height() ||
      walked->Left() != frame.Left() || walked->Top() != frame.Top())
    Fail("the block walker and the reader disagree about frame 0");
  return 0;
}
