// Decoding the GIF of a 4000 × 3000 photograph (the file our writer makes
// from the synthetic photograph: its default 216-colour cube and LZW) against
// giflib's DGifSlurp of the same file in the same run, both from memory into
// pixel buffers of their own made for each run.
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
#include "gif/lzw_decoder.h"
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

struct Frame {
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::unique_ptr<uint8_t[]> pixels;
};

uint8_t Byte(TStream& stream) {
  uint8_t b = 0;
  stream.ReadBuffer(&b, 1);
  return b;
}

int Word(TStream& stream) {
  const int low = Byte(stream);
  return low | (Byte(stream) << 8);
}

// Skips a colour table announced by a packed-fields byte.
void SkipColorTable(TStream& stream, uint8_t packed) {
  if (packed & 0x80) stream.Seek(3 * (2 << (packed & 7)), TSeekOrigin::soCurrent);
}

// Frame 0 of the file with our LZW decoder, after a minimal walk over the
// header, the global table, extensions and the image descriptor.
// FIXME: replace the walk with TGIFImage::LoadFromStream once the reader
// exists, so that the whole load is measured.
Frame LoadWithMirelo(const std::vector<uint8_t>& file) {
  TSpanStream stream(file);
  // Signature, screen size, packed fields, background and aspect ratio.
  stream.Seek(10, TSeekOrigin::soBeginning);
  const uint8_t screen_packed = Byte(stream);
  stream.Seek(2, TSeekOrigin::soCurrent);
  SkipColorTable(stream, screen_packed);
  for (uint8_t block = Byte(stream); block == 0x21; block = Byte(stream)) {
    Byte(stream);  // label
    for (uint8_t size = Byte(stream); size != 0; size = Byte(stream)) stream.Seek(size, TSeekOrigin::soCurrent);
  }
  Frame frame;
  stream.Seek(4, TSeekOrigin::soCurrent);
  frame.width = Word(stream);
  frame.height = Word(stream);
  const uint8_t packed = Byte(stream);
  frame.interlaced = (packed & 0x40) != 0;
  SkipColorTable(stream, packed);
  frame.pixels = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(frame.width) * frame.height);
  ReadFramePixels(stream, frame.pixels.get(), frame.width, frame.height, frame.interlaced, 0, {});
  return frame;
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
    const Frame frame = LoadWithMirelo(File());
    benchmark::DoNotOptimize(frame.pixels.get());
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
  if (which == "mirelo") return LoadWithMirelo(file).pixels != nullptr;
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
