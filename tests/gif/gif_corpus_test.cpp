// The public GIF corpora: every file loads, or fails with the error its
// table row names, with the size and loop count the pygif suite expects, and
// the first image of every file giflib reads is the
// same as giflib's, index for index inside the frame and colour for colour.
// Every prefix of a few files loads or fails with one of the reader's
// messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/stream.h"
#include "tests/gif/giflib_reference.h"
#include "tests/gif/model_test_support.h"

namespace mirelo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(MIRELO_CORPORA) / "gif";

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every GIF of the corpora, relative to the corpus folder.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus))
    if (entry.path().extension() == ".gif") files.push_back(fs::relative(entry.path(), kCorpus).string());
  std::sort(files.begin(), files.end());
  return files;
}

// The files that fail, with their error; every other file loads.
const std::map<std::string, std::string>& Failures() {
  static const std::map<std::string, std::string> failures = {
      // LZW Minimum Code Size 0: its codes soon link a table entry to itself.
      {"image-gif/crashtest/issue-117-out-of-range.gif", "Circular decoder table entry"},
      // Extension labels nobody registered (0x2A) are refused, not skipped.
      {"image-gif/regression/issue-209-extension-block-type.gif", "Unknown extension type"},
      {"pygif-test-suite/unknown-extension.gif", "Unknown extension type"},
      // LZW Minimum Code Sizes above 11 (143, 12, 255) are refused.
      {"pillow/zero_width.gif", "Invalid GIF data"},
      {"pygif-test-suite/overflow-codes.gif", "Invalid GIF data"},
      {"pygif-test-suite/overflow-codes-max.gif", "Invalid GIF data"},
      // A frame of width or height 0 announcing a local table the file ends
      // before.
      {"pygif-test-suite/image-zero-height.gif", "Premature end of data"},
      {"pygif-test-suite/image-zero-size.gif", "Premature end of data"},
      // A frame of width 0 without data: the trailer is read as its LZW
      // Minimum Code Size (59).
      {"pygif-test-suite/image-zero-width.gif", "Invalid GIF data"},
  };
  return failures;
}

// "key = value" of the pygif suite's expectations beside `gif`; empty when
// there is no such file or key.
std::string ConfValue(const fs::path& gif, const std::string& key) {
  std::ifstream in(fs::path(gif).replace_extension(".conf"));
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + " = ")) return line.substr(key.size() + 3);
  return "";
}

// The loop count the first loop extension gives, "infinite" for 0, or "0"
// when there is none (the animation plays once).
std::string LoopCount(const TGIFImage& image) {
  for (int i = 0; i < image.Frames().Count(); ++i) {
    const TGIFExtensionList& list = image.Frames().Frame(i).Extensions();
    for (int j = 0; j < list.Count(); ++j)
      if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&list.Item(j)))
        return loop->loopCount == 0 ? "infinite" : std::to_string(loop->loopCount);
  }
  return "0";
}

// Texts the reader may raise on a damaged file.
bool IsReaderMessage(const std::string& message) {
  static const std::vector<std::string> texts = {
      "Premature end of data", "Invalid GIF signature", "Invalid extension introducer", "Unknown extension type",
      "Unsupported Application Extension block size", "Invalid GIF data", "Circular decoder table entry"};
  return std::find(texts.begin(), texts.end(), message) != texts.end() || message.starts_with("Image too large");
}

std::string LoadError(TGIFImage& image, const Bytes& bytes) {
  TSpanStream stream(bytes);
  return ErrorOf([&] { image.LoadFromStream(stream); });
}

// The first frame that holds an image.
const TGIFSubImage* FirstImage(const TGIFImage& image) {
  for (int i = 0; i < image.Frames().Count(); ++i)
    if (!image.Frames().Frame(i).Empty()) return &image.Frames().Frame(i);
  return nullptr;
}

class GifCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(GifCorpus, LoadsLikeGiflibOrFailsAsListed) {
  const Bytes bytes = ReadFile(kCorpus / GetParam());
  TGIFImage image;
  const std::string error = LoadError(image, bytes);
  const auto failure = Failures().find(GetParam());
  EXPECT_EQ(error, failure == Failures().end() ? "(no error)" : failure->second);

  if (error == "(no error)" && !ConfValue(kCorpus / GetParam(), "width").empty()) {
    EXPECT_EQ(std::to_string(image.Width()), ConfValue(kCorpus / GetParam(), "width"));
    EXPECT_EQ(std::to_string(image.Height()), ConfValue(kCorpus / GetParam(), "height"));
    // A forced animation's loop count is the suite's choice, not the file's.
    if (ConfValue(kCorpus / GetParam(), "force-animation") != "yes") {
      EXPECT_EQ(LoopCount(image), ConfValue(kCorpus / GetParam(), "loop-count"));
    }
  }

  const ReferenceGif reference = DecodeWithGiflib(bytes);
  if (!reference.ok || reference.frames.empty() || error != "(no error)") return;
  EXPECT_EQ(image.Width(), reference.screen_width);
  EXPECT_EQ(image.Height(), reference.screen_height);
  const TGIFSubImage* frame = FirstImage(image);
  ASSERT_NE(frame, nullptr);
  const ReferenceFrame& want = reference.frames[0];
  ASSERT_EQ((std::vector<int>{frame->Left(), frame->Top(), frame->Width(), frame->Height()}),
            (std::vector<int>{want.left, want.top, want.width, want.height}));
  const auto pixels = frame->PixelIndices();
  ASSERT_EQ(Bytes(pixels.begin(), pixels.end()), want.indices);
  std::vector<TColor> colors;
  TGIFColorMap& active = frame->ActiveColors();
  for (int i = 0; i < active.EntryCount(); ++i) colors.push_back(active.ColorAt(i));
  EXPECT_EQ(colors, want.colors);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, GifCorpus, ::testing::ValuesIn(CorpusFiles()), TestName);

TEST(GifCorpusPrefixes, EveryPrefixLoadsOrFailsWithAReaderMessage) {
  for (const char* file : {"image-gif/samples/beacon.gif", "pillow/transparent_dispose.gif",
                           "image-gif/samples/sample_1.gif", "pygif-test-suite/comment.gif"}) {
    SCOPED_TRACE(file);
    const Bytes bytes = ReadFile(kCorpus / file);
    ASSERT_FALSE(bytes.empty());
    for (size_t n = 0; n <= bytes.size(); ++n) {
      TGIFImage image;
      const std::string error = LoadError(image, Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n)));
      if (error != "(no error)") {
        EXPECT_TRUE(IsReaderMessage(error)) << n << " bytes: " << error;
      }
    }
  }
}

TEST(GifFuzzRegressions, EachLoadsOrFailsWithAReaderMessageAndDraws) {
  for (const auto& entry : fs::directory_iterator(fs::path(MIRELO_FUZZ_REGRESSIONS) / "gif_fuzzer")) {
    SCOPED_TRACE(entry.path().filename().string());
    TGIFImage image;
    const std::string error = LoadError(image, ReadFile(entry.path()));
    if (error != "(no error)") {
      EXPECT_TRUE(IsReaderMessage(error)) << error;
    }
    for (uint16_t flags : {uint16_t{0}, uint16_t(gif_paint::kTransparent | gif_paint::kTile)}) {
      image.paintFlags = flags;
      TBitmap canvas(37, 23, TPixelFormat::pfDevice);
      const std::string draw_error = ErrorOf([&] { image.Draw(canvas.Canvas(), Rect(0, 0, 37, 23)); });
      if (draw_error != "(no error)") {
        EXPECT_EQ(draw_error, "No global or local color table defined");
      }
    }
  }
}

}  // namespace
}  // namespace mirelo::testing
