// Copying a GIF image to the clipboard when memory runs out while the file
// is written: the copy fails with its message instead of offering the
// bitmap alone as if it were the whole copy. The allocation functions are
// replaced for this program only, so that large allocations fail on demand.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#include "gif/gif_registration.h"
#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "tests/gif/model_test_support.h"

namespace {

// Allocations of at least this many bytes fail.
std::atomic<size_t> fail_from{std::numeric_limits<size_t>::max()};

}  // namespace

// Neither new nor delete is inlined: the compiler would see malloc() paired
// with delete, or new with free(), and take either for a mismatch.
__attribute__((noinline)) void* operator new(size_t size) {
  if (size >= fail_from.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { ::operator delete(p); }

namespace mirelo::testing {
namespace {

TEST(GIFClipboardFailure, AFileThatCannotBeStoredFailsTheCopy) {
  RegisterGifFormat();
  // Noise of 256 colours: the file takes far more than the limit below.
  constexpr int kSide = 256;
  const Bytes file =
      SaveFrame(kSide, kSide, 256, MakePixels(kSide * kSide, 256, Pattern::kNoise, 3), gif_encoders::kLZW);
  ASSERT_GT(file.size(), 64U * 1024U);
  TGIFImage image;
  TSpanStream stream(file);
  image.LoadFromStream(stream);
  // The whole-image bitmap exists before memory runs short.
  ASSERT_NE(image.EnsureRenderCache(), nullptr);

  TClipboardFormat format = 0;
  TClipboardData data;
  PaletteHandle palette;
  fail_from = 64 * 1024;
  const std::string error = ErrorOf([&] { image.SaveToClipboardFormat(format, data, palette); });
  fail_from = std::numeric_limits<size_t>::max();
  EXPECT_EQ(error, "Failed to store GIF on clipboard");
  EXPECT_TRUE(data.alsoOffered.empty());

  // With memory back the same image copies.
  TClipboardData retry;
  image.SaveToClipboardFormat(format, retry, palette);
  ASSERT_EQ(retry.alsoOffered.size(), 1U);
  EXPECT_EQ(retry.alsoOffered[0].second, file);
  UnregisterGifFormat();
}

}  // namespace
}  // namespace mirelo::testing
