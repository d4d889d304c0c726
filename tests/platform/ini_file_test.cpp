// The settings file's reader and writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/exceptions.h"
#include "platform/ini_file.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

// Checks TIniFile through the bytes it leaves on disk and the values it reads back. The fixture
// gives its tests a path in the temporary folder, kept apart from other processes by the process
// id, and removes the file before and after. Tests seed raw text with Write, act through TIniFile,
// and compare Text, which reads in binary so that line endings count.
class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("mirelo-ini-" + std::to_string(::getpid()) + ".ini")).string();
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Text() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path_;
};

TEST(IniInteger, ReadsDecimalAndBothHexadecimalForms) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Hexadecimal input may fill all 32 bits and wraps, so 0xFFFFFFFF gives -1, while decimal input
  // must fit the signed range: 2147483647 passes and 2147483648 is refused.
  const Case cases[] = {
      {"0x20", true, 32},
      {"0X1f", true, 31},
      {"$20", true, 32},
      {"-15", true, -15},
      {"+7", true, 7},
      {"  42", true, 42},
      {"abc", false, 0},
      {"0x", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483648", true, INT32_MIN},
      {"0xFFFFFFFF", true, -1},
  };
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ParseIniInteger(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("This Info", "LocX", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("This Info", "LocX", 17), 17);
  // The file appears after the object was made, and its values are still seen. LocX is no integer
  // and falls back to the default; LocY shows that blanks around the name and value are dropped
  // and that letter case does not matter in names.
  Write("[This Info]\nLocX=abc\nLocY = 0x20 \n");
  EXPECT_EQ(ini.ReadInteger("This Info", "LocX", 5), 5);
  EXPECT_EQ(ini.ReadInteger("this info", "locy", 5), 32);
  EXPECT_EQ(ini.ReadString("Other", "LocY", "d"), "d");
}

TEST_F(IniFile, LongValuesAreCutAt2047Bytes) {
  Write("[InPath]\nPath000=" + std::string(3000, 'a') + "\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("InPath", "Path000", "").size(), 2047u);
  // A character is never split: 2046 bytes then a three-byte character.
  Write("[InPath]\nPath000=" + std::string(2046, 'a') + "あ\n");
  // The character takes three bytes in UTF-8, so the value is 2049 bytes long; a plain cut at 2047
  // would keep one of the three, and the reader drops back to 2046.
  EXPECT_EQ(ini.ReadString("InPath", "Path000", ""), std::string(2046, 'a'));
}

TEST_F(IniFile, WritesKeyByKeyAndKeepsEverythingElse) {
  Write("; comment\n[InPath]\nPath000=/a\nPath002=/c\n\n[Other]\nx=1\n");
  TIniFile ini(path_);
  ini.WriteString("InPath", "Path000", "/a");
  ini.WriteString("InPath", "Path001", "/c");
  ini.WriteInteger("This Info", "LocX", -3);
  // A new key goes after the section's last key, before the blank line, and a new section goes at
  // the end. Rewriting turns the line feeds into CR LF.
  EXPECT_EQ(Text(),
            "; comment\r\n[InPath]\r\nPath000=/a\r\nPath002=/c\r\nPath001=/c\r\n\r\n[Other]\r\nx=1\r\n"
            "[This Info]\r\nLocX=-3\r\n");
  EXPECT_EQ(ini.ReadString("InPath", "Path002", ""), "/c");
  EXPECT_EQ(ini.ReadInteger("This Info", "LocX", 0), -3);
}

TEST_F(IniFile, AnUpdateWritesTheWholeFileOnceAtItsEnd) {
  Write("[A]\nx=1\n");
  TIniFile ini(path_);
  ini.BeginUpdate();
  ini.WriteString("A", "y", "2");
  ini.WriteInteger("B", "z", 3);
  EXPECT_EQ(Text(), "[A]\nx=1\n") << "nothing written yet";
  EXPECT_EQ(ini.ReadString("A", "y", "?"), "2") << "reads see the update";
  ini.UpdateFile();
  EXPECT_EQ(Text(), "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
  ini.WriteString("A", "x", "5");  // key by key again
  EXPECT_EQ(Text(), "[A]\r\nx=5\r\ny=2\r\n[B]\r\nz=3\r\n");
}

TEST(IniFileReplacing, KeepsPermissionsAndLinksAndLeavesNothingBehind) {
  namespace fs = std::filesystem;
  testing::TempFolder folder;
  fs::create_directory(folder / "real");
  const std::string real = folder / "real/s.ini";
  std::ofstream(real) << "[A]\nx=1\n";
  ::chmod(real.c_str(), 0640);
  fs::create_symlink(real, folder / "link.ini");

  TIniFile(folder / "link.ini").WriteString("A", "x", "2");
  EXPECT_TRUE(fs::is_symlink(folder / "link.ini")) << "the link still points at the file";
  EXPECT_EQ(TIniFile(real).ReadString("A", "x", "?"), "2");
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  // The mask strips the file type bits so that only the permissions are compared.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // One entry means that only s.ini is left in the folder: a temporary file beside the target
  // would make it two. The link lies one level up and is not counted.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), fs::directory_iterator()), 1);
}

TEST_F(IniFile, UnwritableFileRaisesWithItsPath) {
  TIniFile ini("/nonexistent-folder/settings.ini");
  try {
    ini.WriteString("A", "B", "C");
    ADD_FAILURE();
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "/nonexistent-folder/settings.ini に書き込めません");
  }
}

}  // namespace
}  // namespace mirelo
