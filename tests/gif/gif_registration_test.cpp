// The codec known to the picture layer: ".gif" files of any case load as
// GIF images until the codec withdraws, and the clipboard carries GIF files
// under "GIF Image" beside the picture's bitmap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gif/gifimage.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "tests/gif/model_test_support.h"

namespace mirelo::testing {
namespace {

namespace fs = std::filesystem;

// A 2 × 1 image: red, blue.
Bytes TwoPixels() { return SaveFrame(2, 1, 2, {0, 1}, gif_encoders::kLZW); }

class GIFRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGifFormat();
    folder_ = fs::temp_directory_path() / ("gif-registration-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    UnregisterGifFormat();
    fs::remove_all(folder_);
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path folder_;
};

TEST_F(GIFRegistration, GifFilesOfAnyCaseLoadUntilWithdrawn) {
  for (const char* name : {"a.gif", "b.GIF", "c.Gif"}) {
    SCOPED_TRACE(name);
    TPicture picture;
    picture.LoadFromFile(Write(name, TwoPixels()));
    EXPECT_NE(dynamic_cast<TGIFImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 2);
  }
  const std::string path = Write("d.gif", TwoPixels());
  const TClipboardFormat format = GifClipboardFormat();
  UnregisterGifFormat();
  TPicture picture;
  EXPECT_EQ(ErrorOf([&] { picture.LoadFromFile(path); }), "拡張子 .gif の画像形式は処理できません");
  TClipboardData data;
  data.bytes = TwoPixels();
  EXPECT_EQ(ErrorOf([&] { picture.LoadFromClipboardFormat(format, data, nullptr); }), "Unsupported clipboard format");
  RegisterGifFormat();
}

TEST_F(GIFRegistration, ClipboardCarriesTheFileBesideTheBitmap) {
  TGIFImage image;
  const Bytes file = TwoPixels();
  TSpanStream stream(file);
  image.LoadFromStream(stream);
  TClipboardFormat format = 0;
  TClipboardData data;
  PaletteHandle palette;
  image.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_BITMAP);
  ASSERT_NE(data.bitmap, nullptr);
  EXPECT_EQ(data.bitmap->Width(), 2);
  ASSERT_EQ(data.alsoOffered.size(), 1u);
  EXPECT_EQ(data.alsoOffered[0].first, GifClipboardFormat());

  // Pasting the file, with extra bytes after it as a clipboard block may
  // carry, and pasting the bitmap: both give a GIF image of the picture.
  TClipboardData gif_data;
  gif_data.bytes = Concat({data.alsoOffered[0].second, Bytes(40, 0x5A)});
  for (auto [paste_format, paste_data] : {std::pair{GifClipboardFormat(), gif_data}, std::pair{CF_BITMAP, data}}) {
    SCOPED_TRACE(paste_format);
    TPicture picture;
    picture.LoadFromClipboardFormat(paste_format, paste_data, nullptr);
    TBitmap bitmap;
    bitmap.Assign(picture.Graphic());
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(bitmap.GetPixel(1, 0), RGB(1, 0, 0));
  }
}

TEST_F(GIFRegistration, AnEmptyImageOffersNothing) {
  TGIFImage image;
  TClipboardFormat format = 0;
  TClipboardData data;
  PaletteHandle palette;
  image.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(data.bitmap, nullptr);
  EXPECT_TRUE(data.alsoOffered.empty());
}

}  // namespace
}  // namespace mirelo::testing
