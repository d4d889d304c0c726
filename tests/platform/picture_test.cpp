// The picture loader: registry lookup by extension, the error texts, and a
// failed load leaving the previous picture in place.
#include <gtest/gtest.h>

#include <filesystem>

#include "bmp/bmp_registration.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/stream.h"

namespace mirelo {
namespace {

// Loads corpus images through TPicture, which picks the loader from the file name's extension.
// Copy places a corpus file in a temporary folder under a name the test chooses, so extension and
// content can be varied apart. The list of formats belongs to the TPicture class and not to one
// picture, so SetUp registers the bitmap format and TearDown takes it out again, and a test that
// adds an entry must remove it.
const std::string kSuite = std::string(MIRELO_CORPORA) + "/bmpsuite/";

class PictureLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBmpFormat();
    folder_ = std::filesystem::temp_directory_path() / ("mirelo-picture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    UnregisterBmpFormat();
    std::filesystem::remove_all(folder_);
  }
  std::string Copy(const std::string& from, const std::string& name) {
    const auto to = folder_ / name;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to.string();
  }
  std::filesystem::path folder_;
};

TEST(FileExtension, IsThePartAfterTheLastDotOfTheName) {
  // The result is in lower case, and a dot in a folder name, as in /x.d/noext, does not count.
  EXPECT_EQ(FileExtension("/a/photo.JPG"), "jpg");
  EXPECT_EQ(FileExtension("a.b.BmP"), "bmp");
  EXPECT_EQ(FileExtension("/x.d/noext"), "");
  EXPECT_EQ(FileExtension("trailing."), "");
}

TEST_F(PictureLoader, LoadsByExtensionWhateverItsCase) {
  TPicture picture;
  picture.LoadFromFile(Copy(kSuite + "g/pal8.bmp", "photo.BMP"));
  ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 127);
  EXPECT_EQ(picture.Height(), 64);
}

TEST_F(PictureLoader, SearchesTheRegistryFromTheLastEntry) {
  int later_made = 0;
  TPicture::RegisterFileFormat("BMP", "later", "LaterBitmap", [&] {
    ++later_made;
    return std::make_unique<TBitmap>();
  });
  TPicture picture;
  picture.LoadFromFile(Copy(kSuite + "g/pal1.bmp", "a.bmp"));
  EXPECT_EQ(later_made, 1);
  // With the newer entry gone, the same extension falls back to the one from SetUp, so the counter
  // stays at 1.
  TPicture::UnregisterGraphicClass("LaterBitmap");
  picture.LoadFromFile(Copy(kSuite + "g/pal1.bmp", "a.bmp"));
  EXPECT_EQ(later_made, 1);
}

TEST_F(PictureLoader, FailuresCarryTheirTextsAndKeepThePreviousPicture) {
  TPicture picture;
  picture.LoadFromFile(Copy(kSuite + "g/rgb24.bmp", "good.bmp"));
  TGraphic* before = picture.Graphic();

  struct Case {
    std::string path;
    std::string text;
  };
  const std::string png_named_bmp = Copy(std::string(MIRELO_CORPORA) + "/pngsuite/basn2c08.png", "photo.bmp");
  const std::string missing = (folder_ / "missing.bmp").string();
  const std::string cases_text[] = {"拡張子 .xyz の画像形式は処理できません", "拡張子 . の画像形式は処理できません",
                                    "ファイル " + missing + " は開けません", "ビットマップイメージが不正です"};
  // a.xyz and noext do not exist either, yet their error is about the extension: that check comes
  // before the file is opened. The PNG data named photo.bmp passes it and fails in the bitmap
  // loader.
  const std::string paths[] = {(folder_ / "a.xyz").string(), (folder_ / "noext").string(), missing, png_named_bmp};
  for (size_t i = 0; i < 4; ++i) {
    try {
      picture.LoadFromFile(paths[i]);
      ADD_FAILURE() << paths[i];
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), cases_text[i]);
    }
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(picture.Width(), 127);
  }
}

TEST_F(PictureLoader, AssigningAPictureCopiesItsGraphic) {
  TPicture source;
  source.LoadFromFile(Copy(kSuite + "g/rgb24.bmp", "s.bmp"));
  TPicture scratch;
  scratch.Assign(&source);
  ASSERT_NE(scratch.Graphic(), source.Graphic());
  // Two graphic objects, one block of pixels: the assignment does not duplicate the pixel data.
  EXPECT_TRUE(scratch.Bitmap().SharesPixelsWith(source.Bitmap()));
  scratch.Assign(nullptr);
  EXPECT_EQ(scratch.Graphic(), nullptr);
}

}  // namespace
}  // namespace mirelo
