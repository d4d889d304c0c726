// Feeds arbitrary bytes to the converter's way into a bitmap file: the file
// opened as an input, its header probed for the memory it will take, and the
// picture read from the file's mapping under a read lease. The probe must
// find the same in memory as through the file, the estimate must cover the
// picture the reader made, and the reader must load it or raise its error.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bmp/bmp_registration.h"
#include "cli/input_file.h"
#include "cli/memory_budget.h"
#include "core/picture_probe.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/stream.h"

namespace {

// What the converter's budget would be: larger pictures are refused before
// they are decoded.
constexpr uint64_t kLimit = uint64_t{512} << 20;

// One file, rewritten for every input, in a folder of its own.
const std::string& InputPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/mirelo-bmp-path-fuzzer-XXXXXX";
    if (::mkdtemp(folder) == nullptr) ::abort();
    return std::string(folder) + "/input.bmp";
  }();
  return path;
}

bool SameProbe(const std::optional<mirelo::PictureProbe>& a, const std::optional<mirelo::PictureProbe>& b) {
  if (!a || !b) return !a && !b;
  return a->width == b->width && a->height == b->height && a->decoded_bytes == b->decoded_bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mirelo::RegisterBmpFormat();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mirelo;
  {
    TFileStream out(InputPath(), fmCreate);
    out.WriteBuffer(data, size);
  }
  try {
    cli::InputFile file(InputPath());
    const std::optional<PictureProbe> probe = file.ProbeHeader("bmp");
    if (!SameProbe(probe, ProbePicture(std::span<const uint8_t>(data, size), "bmp")) ||
        !SameProbe(probe, ProbePicture(file.Stream(), "bmp")))
      ::abort();  // the probes disagree
    const uint64_t need = cli::ConversionMemory(probe, file.Size(), kLimit);
    file.Release();
    if (need > kLimit) return 0;

    TPicture picture;
    picture.LoadFromOpenFile(InputPath(), file.Stream());
    auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
    if (bitmap == nullptr) ::abort();
    // The pixels the reader keeps are what the estimate counted on.
    const uint64_t kept = uint64_t{RowBytes(bitmap->Width(), BitsPerPixel(bitmap->PixelFormat()))} *
                          static_cast<uint64_t>(bitmap->Height());
    if (probe && kept > probe->decoded_bytes) ::abort();
    // Read pixels spread over the whole picture, through the mapping where
    // the rows are mapped (a bounded number, so that a huge but valid
    // picture does not stall the fuzzer).
    const int step_y = bitmap->Height() / 256 + 1;
    const int step_x = bitmap->Width() / 256 + 1;
    for (int y = 0; y < bitmap->Height(); y += step_y)
      for (int x = 0; x < bitmap->Width(); x += step_x) (void)bitmap->GetPixel(x, y);
  } catch (const EInvalidGraphic&) {
  } catch (const EOutOfMemory&) {
  } catch (const EStreamError&) {
  }
  return 0;
}
