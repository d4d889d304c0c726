// Feeds arbitrary image data to the LZW decoder, for a frame whose size,
// interlacing and fill value come from the input's first bytes, and compares
// the result with the literal reference decoder of the tests: the two must
// agree on the pixels, the warnings, the error and where the stream is left.
// Neither may read or write outside its buffers or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "tests/gif/coding/lzw_reference_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mirelo::testing::LZWFrame frame;
  std::span<const uint8_t> image_data;
  if (!mirelo::testing::SplitFuzzInput({data, size}, frame, image_data)) return 0;
  const std::string difference = mirelo::testing::CompareWithReference(image_data, frame);
  if (!difference.empty()) {
    std::fprintf(stderr, "LZW decoders differ: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
