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
  static const std::vector<std::string> texts = {"Premature end of data",
                                                 "Invalid GIF signature",
                                                 "Invalid extension introducer",
                                                 "Unknown extension type",
                                                 "Unsupported Application Extension block size",
                                                 "Invalid GIF data",
                                                 "Circular decoder table entry"};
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

const fs::path kPygif = kCorpus / "pygif-test-suite";

// The tests of the pygif suite, in the order its TESTS file lists them.
std::vector<std::string> PygifTests() {
  std::vector<std::string> names;
  std::ifstream in(kPygif / "TESTS");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// The bytes a comment value of the suite stands for: the text between the
// quotes holds the comment's bytes as they are, with \\xNN for bytes that do
// not print.
Bytes ConfBytes(const std::string& quoted) {
  const std::string text = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
  Bytes bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      bytes.push_back(static_cast<uint8_t>(text[i]));
    }
  }
  return bytes;
}

// Where our model deliberately differs from the suite's decoder, which
// shows a file as the pictures a viewer would, not as the file's images.
struct PygifDifference {
  int frames;           // the frames our model holds
  bool firstPicture;    // frame 0 drawn alone is the suite's first picture
  const char* comment;  // our comment text, or null when it is the suite's
};

const std::map<std::string, PygifDifference>& PygifDifferences() {
  static const std::map<std::string, PygifDifference> differences = {
      // No image at all: the suite shows an empty screen, we hold no frame
      // (and draw nothing, which is that empty screen).
      {"no-data", {0, true, nullptr}},
      // Images without a delay between them make one picture in the suite;
      // we hold each image as a frame, and a still draw shows the first
      // only. The composite belongs to the animation painter.
      {"images-combine", {4, false, nullptr}},
      {"images-overlap", {2, false, nullptr}},
      {"high-color", {4, false, nullptr}},
      {"dispose-restore-previous", {5, false, nullptr}},
      {"animation-multi-image", {7, true, nullptr}},
      {"animation-multi-image-explicit-zero-delay", {7, true, nullptr}},
      // The suite's decoder gives up; ours reads leniently: a code the
      // decoder's table does not hold ends the frame's data, an index past
      // the colour table draws black, and a plain text block is kept but
      // not drawn.
      {"invalid-code", {1, true, nullptr}},
      {"invalid-colors", {1, true, nullptr}},
      {"plain-text", {1, true, nullptr}},
      // Comments are text: a piece ends at its first NUL.
      {"nul-comment", {1, true, ""}},
  };
  return differences;
}

// Every comment of the file, its pieces joined as the suite joins them.
Bytes Comments(const TGIFImage& image) {
  Bytes joined;
  for (int i = 0; i < image.Frames().Count(); ++i) {
    const TGIFExtensionList& list = image.Frames().Frame(i).Extensions();
    for (int j = 0; j < list.Count(); ++j)
      if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&list.Item(j)))
        for (const std::string& piece : comment->commentLines) joined.insert(joined.end(), piece.begin(), piece.end());
  }
  return joined;
}

// The number of pictures the suite expects ("frames = frame0,frame1").
int ConfFrameCount(const fs::path& gif) {
  const std::string frames = ConfValue(gif, "frames");
  return frames.empty() ? 0 : static_cast<int>(std::count(frames.begin(), frames.end(), ',')) + 1;
}

// The reference of the first picture: "pixels = x.rgba" of [frame0].
std::string FirstPictureReference(const fs::path& conf) {
  std::ifstream in(conf);
  bool in_frame0 = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[")) in_frame0 = line == "[frame0]";
    if (in_frame0 && line.starts_with("pixels = ")) return line.substr(9);
  }
  return "";
}

// Frame 0 drawn the way a still image draws, transparent, at the logical
// screen's size on a canvas of `background`.
std::vector<TColor> DrawnStill(TGIFImage& image, TColor background) {
  image.paintFlags = gif_paint::kTransparent;
  TBitmap canvas(image.Width(), image.Height(), TPixelFormat::pfDevice);
  canvas.Canvas().Brush.color = background;
  canvas.Canvas().FillRect(Rect(0, 0, image.Width(), image.Height()));
  image.Draw(canvas.Canvas(), Rect(0, 0, image.Width(), image.Height()));
  std::vector<TColor> pixels;
  pixels.reserve(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) pixels.push_back(canvas.GetPixel(x, y));
  return pixels;
}

// The reference picture as colours, with `background` where it is
// transparent (alpha 0).
std::vector<TColor> ReferencePicture(const Bytes& rgba, TColor background) {
  std::vector<TColor> pixels;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    pixels.push_back(rgba[i + 3] == 0 ? background : RGB(rgba[i], rgba[i + 1], rgba[i + 2]));
  return pixels;
}

class PygifSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(PygifSuite, StillPictureAndExpectationsMatch) {
  const fs::path gif = kPygif / (GetParam() + ".gif");
  const fs::path conf = kPygif / (GetParam() + ".conf");
  TGIFImage image;
  const std::string error = LoadError(image, ReadFile(gif));
  const auto failure = Failures().find("pygif-test-suite/" + GetParam() + ".gif");
  if (failure != Failures().end()) {
    EXPECT_EQ(error, failure->second);
    return;
  }
  ASSERT_EQ(error, "(no error)");
  EXPECT_EQ(std::to_string(image.Width()), ConfValue(gif, "width"));
  EXPECT_EQ(std::to_string(image.Height()), ConfValue(gif, "height"));
  const auto difference = PygifDifferences().find(GetParam());
  const bool differs = difference != PygifDifferences().end();
  EXPECT_EQ(image.Frames().Count(), differs ? difference->second.frames : ConfFrameCount(gif));
  const std::string comment = ConfValue(gif, "comment");
  EXPECT_EQ(Comments(image),
            differs && difference->second.comment != nullptr ? Text(difference->second.comment) : ConfBytes(comment));
  const std::string reference = FirstPictureReference(conf);
  if (reference.empty() || (differs && !difference->second.firstPicture)) return;
  const Bytes rgba = ReadFile(kPygif / reference);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()) * 4);
  // Two backgrounds tell transparent pixels from drawn ones of the same colour.
  for (TColor background : {RGB(1, 2, 3), RGB(254, 253, 252)}) {
    EXPECT_EQ(DrawnStill(image, background), ReferencePicture(rgba, background));
  }
}

INSTANTIATE_TEST_SUITE_P(Tests, PygifSuite, ::testing::ValuesIn(PygifTests()), TestName);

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
