// GIF writing on a 4000 × 3000 photo-like image (smooth gradients plus
// noise): the LZW encoder alone on the image's cube indices, with giflib's
// encoder on the same indices as the peer, and the whole save of a default
// TGIFImage assigned from the 24-bit bitmap.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/test_image.h"
#include "bmp/bmp_registration.h"
#include "gif/coding/lzw_encoder.h"
#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace mirelo {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// The benchmarks' synthetic photograph, made once; or, when
// MIRELO_BENCH_BITMAP names a 4000 × 3000 bitmap file, that file loaded as
// the converter loads it (to set the writer's own time beside a whole
// mirelo-convert process on the same file).
TBitmap& PhotoBitmap() {
  static const std::unique_ptr<TBitmap> bitmap = [] {
    const char* file = std::getenv("MIRELO_BENCH_BITMAP");
    if (file == nullptr) return bench::MakePhotoLikeBitmap(kWidth, kHeight);
    RegisterBmpFormat();
    auto loaded = std::make_unique<TBitmap>();
    loaded->LoadFromFile(file);
    if (loaded->Width() != kWidth || loaded->Height() != kHeight)
      throw EInvalidGraphic("not 4000 × 3000: " + std::string(file));
    return loaded;
  }();
  return *bitmap;
}

// The image's indices in the 216-colour cube, as the default reduction
// gives them.
const std::vector<uint8_t>& CubeIndices() {
  static const std::vector<uint8_t> indices = [] {
    const TBitmap& b = PhotoBitmap();
    std::vector<uint8_t> out(static_cast<size_t>(kPixels));
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        const int r = (row[3 * x + 2] + 3) / 51, g = (row[3 * x + 1] + 3) / 51, bl = (row[3 * x] + 3) / 51;
        out[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(36 * r + 6 * g + bl);
      }
    }
    return out;
  }();
  return indices;
}

void ReportPixels(benchmark::State& state, int64_t output_bytes) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(kPixels) * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(output_bytes);
}

void BM_LZWEncoder(benchmark::State& state) {
  const std::vector<uint8_t>& indices = CubeIndices();
  int64_t written = 0;
  for (auto _ : state) {
    TMemoryStream out;
    out.Data().reserve(static_cast<size_t>(kPixels / 2));
    TLZWEncoder encoder;
    encoder.Compress(out, 8, kWidth, kHeight, false, indices.data(), 256);
    written = out.Size();
    benchmark::DoNotOptimize(out.Memory());
  }
  ReportPixels(state, written);
}
BENCHMARK(BM_LZWEncoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct MemoryOutput {
  std::vector<uint8_t> bytes;
};

int WriteToMemory(GifFileType* file, const GifByteType* data, int count) {
  auto* out = static_cast<MemoryOutput*>(file->UserData);
  out->bytes.insert(out->bytes.end(), data, data + count);
  return count;
}

// The peer: giflib's encoder writing the same indices with a 256-entry
// table.
void BM_GiflibEncoder(benchmark::State& state) {
  const std::vector<uint8_t>& indices = CubeIndices();
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 216; ++i)
    colors[static_cast<size_t>(i)] =
        GifColorType{static_cast<GifByteType>(51 * (i / 36)), static_cast<GifByteType>(51 * (i / 6 % 6)),
                     static_cast<GifByteType>(51 * (i % 6))};
  int64_t written = 0;
  for (auto _ : state) {
    MemoryOutput out;
    out.bytes.reserve(static_cast<size_t>(kPixels / 2));
    int error = 0;
    GifFileType* file = EGifOpen(&out, &WriteToMemory, &error);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    bool ok = file != nullptr && EGifPutScreenDesc(file, kWidth, kHeight, 8, 0, nullptr) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, kWidth, kHeight, false, map) == GIF_OK;
    for (int y = 0; ok && y < kHeight; ++y)
      ok = EGifPutLine(file, const_cast<GifPixelType*>(indices.data()) + static_cast<size_t>(y) * kWidth, kWidth) ==
           GIF_OK;
    GifFreeMapObject(map);
    if (file != nullptr) EGifCloseFile(file, &error);
    if (!ok) state.SkipWithError("giflib failed to encode");
    written = static_cast<int64_t>(out.bytes.size());
    benchmark::DoNotOptimize(out.bytes.data());
  }
  ReportPixels(state, written);
}
BENCHMARK(BM_GiflibEncoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Saves into memory sized for the result, as a file would be written.
int64_t SaveToMemory(TGIFImage& image) {
  TMemoryStream out;
  out.Data().reserve(static_cast<size_t>(kPixels / 2));
  image.SaveToStream(out);
  benchmark::DoNotOptimize(out.Memory());
  return out.Size();
}

// What the converter does for "BMP → GIF": a default image assigned from
// the 24-bit bitmap (colour reduction, import) and saved.
void BM_SaveDefaultImageFromBitmap(benchmark::State& state) {
  int64_t written = 0;
  for (auto _ : state) {
    TBitmap bitmap;
    bitmap.Assign(&PhotoBitmap());
    TGIFImage image;
    image.Assign(&bitmap);
    written = SaveToMemory(image);
  }
  ReportPixels(state, written);
}
BENCHMARK(BM_SaveDefaultImageFromBitmap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same save without the import: header, table, LZW and framing only.
void BM_SaveAssignedImage(benchmark::State& state) {
  TBitmap bitmap;
  bitmap.Assign(&PhotoBitmap());
  TGIFImage image;
  image.Assign(&bitmap);
  int64_t written = 0;
  for (auto _ : state) written = SaveToMemory(image);
  ReportPixels(state, written);
}
BENCHMARK(BM_SaveAssignedImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace mirelo

BENCHMARK_MAIN();
