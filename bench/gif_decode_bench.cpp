// Decoding the GIF of a 4000 × 3000 photograph (the file our writer makes
// from the synthetic photograph: its default 216-colour cube and LZW) against
// giflib's DGifSlurp of the same file in the same run: both read the whole
// file from memory into an image of their own made for each run.
//
//   gif_decode_bench [FILE.gif]     timings (the synthetic photo by default)
//   gif_decode_bench --peak-memory  peak resident memory of one decode each
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/decoder_comparison.h"
#include "bench/test_image.h"
#include "gif/gifimage.h"
#include "platform/stream.h"

namespace mirelo::bench {
namespace {

std::vector<uint8_t>& File() { return ComparedFile(); }

// The photograph as our writer saves it with its defaults.
std::vector<uint8_t> PhotoGif() {
  const std::unique_ptr<TBitmap> photo = MakePhotoLikeBitmap(kPhotoWidth, kPhotoHeight);
  TGIFImage image;
  image.Assign(photo.get());
  TMemoryStream out;
  image.SaveToStream(out);
  return out.Data();
}

// The whole file through our reader (header, blocks, every frame's pixels).
std::unique_ptr<TGIFImage> LoadWithMirelo(const std::vector<uint8_t>& file) {
  TSpanStream stream(file);
  auto image = std::make_unique<TGIFImage>();
  image->LoadFromStream(stream);
  return image;
}

struct MemoryInput {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

int ReadFromMemory(GifFileType* file, GifByteType* out, int count) {
  auto* in = static_cast<MemoryInput*>(file->UserData);
  const size_t n = std::min(static_cast<size_t>(count), in->bytes->size() - in->pos);
  std::memcpy(out, in->bytes->data() + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

// giflib's whole-file decode; false on an error.
bool LoadWithGiflib(const std::vector<uint8_t>& file) {
  MemoryInput input{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, &ReadFromMemory, &error);
  if (gif == nullptr) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
  DGifCloseFile(gif, &error);
  return ok;
}

void ReportPixels(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(kPhotoWidth) * kPhotoHeight * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

void BM_MireloDecode(benchmark::State& state) {
  for (auto _ : state) {
    const std::unique_ptr<TGIFImage> image = LoadWithMirelo(File());
    benchmark::DoNotOptimize(image->Frames().Frame(0).PixelIndices().data());
  }
  ReportPixels(state);
}

void BM_GiflibSlurp(benchmark::State& state) {
  for (auto _ : state)
    if (!LoadWithGiflib(File())) state.SkipWithError("giflib could not decode the file");
  ReportPixels(state);
}

// Single runs, repeated and interleaved (see main): the machine is shared,
// and a slow moment should hit both alike.
BENCHMARK(BM_MireloDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime();
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime();

// One decode by the named side, for the memory report.
bool DecodeOnce(const std::string& which, const std::vector<uint8_t>& file) {
  if (which == "mirelo") return !LoadWithMirelo(file)->Empty();
  return which == "giflib" && LoadWithGiflib(file);
}

std::string Describe(const std::vector<uint8_t>& file) {
  return std::to_string(kPhotoWidth) + " x " + std::to_string(kPhotoHeight) + " photograph, " +
         std::to_string(file.size()) + " bytes of GIF; pixels " +
         std::to_string(size_t{1} * kPhotoWidth * kPhotoHeight) + " bytes";
}

}  // namespace
}  // namespace mirelo::bench

int main(int argc, char** argv) {
  using namespace mirelo::bench;
  return RunDecoderComparison(argc, argv,
                              {".gif", "mirelo", "giflib", "BM_MireloDecode", "BM_GiflibSlurp",
                               "GIF decode / giflib DGifSlurp", PhotoGif, Describe, DecodeOnce});
}
