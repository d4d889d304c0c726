// The PNG entry of the picture loader: made at start-up, gone at shut-down.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/formats.h"
#include "platform/picture.h"
#include "png/pngimage.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;

TEST(PngFormat, RegisteredAtStartUpAndWithdrawnAtShutDown) {
  const std::string suite = std::string(MIRELO_CORPORA) + "/pngsuite/";
  const fs::path folder = fs::temp_directory_path() / ("png_format_test_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string upper = (folder / "photo.PNG").string();
  fs::copy_file(suite + "basn2c08.png", upper, fs::copy_options::overwrite_existing);

  RegisterImageFormats();
  const TFileFormat* format = PictureFileFormats().Find("png");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->description, "Portable Network Graphics");
  TPicture picture;
  picture.LoadFromFile(upper);
  ASSERT_NE(dynamic_cast<TPNGObject*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 32);
  // A damaged file passes its error on, and the picture keeps what it had.
  const TGraphic* before = picture.Graphic();
  EXPECT_THROW(picture.LoadFromFile(suite + "xcsn0g01.png"), EPngInvalidCRC);
  EXPECT_EQ(picture.Graphic(), before);
  UnregisterImageFormats();

  EXPECT_EQ(PictureFileFormats().Find("png"), nullptr);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace mirelo
