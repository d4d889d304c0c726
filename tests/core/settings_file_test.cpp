// The settings file: where it lies, what is read back, and what a save
// writes and keeps.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings_file.h"
#include "platform/exceptions.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

using testing::TempFolder;

// Binary mode keeps line ends as they are, so that a comparison covers every byte. A file that
// can't be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stream is a temporary that is destroyed at the end of the statement, so the text is flushed
// and the file closed before the caller goes on. Earlier content is replaced.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(SettingsFileName, FollowsTheProgramFile) {
  // Only the part after the last dot of the file name gives way to "ini": "a.b.c" becomes
  // "a.b.ini", while the dot in the folder "my.tools" doesn't count and "viewer" simply gains the
  // ending.
  EXPECT_EQ(SettingsFileName("/usr/bin/mirelo"), "/usr/bin/mirelo.ini");
  EXPECT_EQ(SettingsFileName("/opt/Tools/Pictra.exe"), "/opt/Tools/Pictra.ini");
  EXPECT_EQ(SettingsFileName("/opt/my.tools/viewer"), "/opt/my.tools/viewer.ini");
  EXPECT_EQ(SettingsFileName("/opt/a.b.c"), "/opt/a.b.ini");
  EXPECT_EQ(HistoryKey(0), "Path000");
  EXPECT_EQ(HistoryKey(9), "Path009");
}

// Beside the program where the user may write there, as a portable copy
// keeps it; in the user's configuration folder for an installed program.
TEST(SettingsFilePath, BesideTheProgramWhereItMayBeWrittenElseInTheUsersConfiguration) {
  TempFolder programs;
  TempFolder config;
  EXPECT_EQ(SettingsFilePath(programs / "mirelo", config.Path()), programs / "mirelo.ini");
  // The folder doesn't exist, so writing beside the program fails for every user, even for root,
  // whom permission bits would not stop.
  const std::string unwritable = programs.Path() + "/no such folder/mirelo";
  EXPECT_EQ(SettingsFilePath(unwritable, config.Path()), config / "mirelo/mirelo.ini");
  EXPECT_TRUE(std::filesystem::is_directory(config / "mirelo"));
  // Written there, it is read there again.
  WindowSettings saved;
  saved.left = 12;
  TIniFile written(SettingsFilePath(unwritable, config.Path()));
  SaveSettings(written, saved);
  // The path is worked out a second time, now with the file already there, and must come out the
  // same. The default of 0 differs from 12, so 12 can only have come from the file.
  EXPECT_EQ(LoadSettings(TIniFile(SettingsFilePath(unwritable, config.Path())), 0, 0).left, 12);
}

TEST(Settings, MissingFileGivesTheDefaults) {
  TempFolder folder;
  const WindowSettings settings = LoadSettings(TIniFile(folder / "none.ini"), 7, -3);
  EXPECT_EQ(settings.left, 7);
  EXPECT_EQ(settings.top, -3);
  EXPECT_TRUE(settings.input_folders.empty());
  EXPECT_TRUE(settings.output_folders.empty());
}

TEST(Settings, PositionIsReadAsText) {
  TempFolder folder;
  const std::string path = folder / "s.ini";
  struct Case {
    const char* value;
    int32_t want;
  };
  // Both hexadecimal prefixes are understood, 0x20 and $20 being 2 × 16 = 32. Text that is no
  // number, a prefix without digits and an empty value each give the default passed in, 5.
  const Case cases[] = {{"0x20", 32}, {"$20", 32}, {"-15", -15}, {"abc", 5}, {"0x", 5}, {"", 5}};
  for (const Case& c : cases) {
    WriteAll(path, std::string("[This Info]\nLocX=") + c.value + "\nLocY=" + c.value + "\n");
    const WindowSettings settings = LoadSettings(TIniFile(path), 5, 5);
    EXPECT_EQ(settings.left, c.want) << c.value;
    EXPECT_EQ(settings.top, c.want) << c.value;
  }
}

TEST(Settings, HistoriesCloseUpAndWriteBackRowByRow) {
  TempFolder folder;
  const std::string path = folder / "s.ini";
  // The input rows have a gap at 001 and a key past the last row; the output rows have an empty
  // value and one in the last row, 009. Reading drops gaps and empty values, so /C moves up to
  // second place.
  WriteAll(path,
           "[Other]\nKeep=1\n"
           "[InPath]\nPath000=/A\nPath002=/C\nPath010=/beyond\n"
           "[OutPath]\nPath001=\nPath009=/Z\n");
  TIniFile file(path);
  WindowSettings settings = LoadSettings(file, 0, 0);
  EXPECT_EQ(settings.input_folders, (std::vector<std::string>{"/A", "/C"})) << "Path010 is not read";
  EXPECT_EQ(settings.output_folders, (std::vector<std::string>{"/Z"}));

  settings.left = 12;
  settings.top = -4;
  SaveSettings(file, settings);
  EXPECT_EQ(file.ReadString("InPath", "Path000", "?"), "/A");
  EXPECT_EQ(file.ReadString("InPath", "Path001", "?"), "/C");
  EXPECT_EQ(file.ReadString("InPath", "Path002", "?"), "/C") << "keys beyond the rows keep their old values";
  EXPECT_EQ(file.ReadString("OutPath", "Path000", "?"), "/Z");
  EXPECT_EQ(file.ReadString("OutPath", "Path009", "?"), "/Z");
  EXPECT_EQ(file.ReadString("Other", "Keep", "?"), "1");
  EXPECT_EQ(file.ReadString("This Info", "Title", "?"), "Mirelo  Bmp⇒(Jpg or Png or Gif)");
  EXPECT_EQ(file.ReadString("This Info", "Version", "?"), "1.70");
  EXPECT_EQ(file.ReadString("This Info", "LocX", "?"), "12");
  EXPECT_EQ(file.ReadString("This Info", "LocY", "?"), "-4");

  // The order of the keys shows only in the raw text, since ReadString finds a key wherever it
  // stands.
  const std::string text = ReadAll(path);
  const size_t title = text.find("Title="), version = text.find("Version="), x = text.find("LocX="),
               y = text.find("LocY=");
  // npos is the largest size_t, so a missing LocY would pass the order check below unnoticed. A
  // missing earlier key fails there by itself.
  ASSERT_NE(y, std::string::npos);
  EXPECT_TRUE(title < version && version < x && x < y) << text;
}

TEST(Settings, OnlyTenRowsAndNoEmptyOnesAreWritten) {
  TempFolder folder;
  TIniFile file(folder / "s.ini");
  WindowSettings settings;
  // Twelve rows with number 4 empty. Writing keeps each row's own number instead of closing up, so
  // /f9 stays at Path009 and Path004 is absent; of the ten rows that fit, nine are read back.
  for (int i = 0; i < 12; ++i) settings.input_folders.push_back(i == 4 ? "" : "/f" + std::to_string(i));
  SaveSettings(file, settings);
  EXPECT_EQ(file.ReadString("InPath", "Path009", "?"), "/f9");
  EXPECT_EQ(file.ReadString("InPath", "Path010", "?"), "?");
  EXPECT_EQ(file.ReadString("InPath", "Path004", "?"), "?");
  EXPECT_EQ(LoadSettings(file, 0, 0).input_folders.size(), 9u);
}

TEST(Settings, AnUnwritableFileRaisesWithItsPath) {
  TempFolder folder;
  WriteAll(folder / "file", "");
  const std::string path = folder / "file/s.ini";  // a file stands where a folder should be
  TIniFile file(path);
  try {
    SaveSettings(file, WindowSettings{});
    FAIL() << "no error";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(), path + " に書き込めません");
  }
}

// While it lives, no file this process writes may grow past a few bytes.
class TinyFileSizeLimit {
 public:
  // The old limit is read first, because the destructor needs it. Only the soft limit is lowered:
  // the hard limit stays, so the process may raise the soft one again without privileges.
  TinyFileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    rlimit tiny = previous_;
    tiny.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~TinyFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    // The signal's handling comes back after the limit, so no write can meet the tiny limit with
    // the signal's default action in force.
    std::signal(SIGXFSZ, previous_signal_);
  }
  // A copy would restore the limit a second time, perhaps while another object still relies on it.
  TinyFileSizeLimit(const TinyFileSizeLimit&) = delete;
  TinyFileSizeLimit& operator=(const TinyFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previous_signal_)(int) = nullptr;
};

class FailedSave : public ::testing::Test {
 protected:
  // The \r\n line ends matter, as the file is compared with this text byte for byte after the
  // failed save.
  static constexpr const char* kEarlier =
      "[This Info]\r\nLocX=3\r\nLocY=4\r\n[InPath]\r\nPath000=/in/a\r\nPath001=/in/b\r\n"
      "[OutPath]\r\nPath000=/out/a\r\n";

  void SetUp() override { WriteAll(path_, kEarlier); }

  // A save that fails, however it fails, raises with the file's name and
  // leaves the earlier settings and nothing else.
  template <typename Failing>
  void ExpectTheEarlierSettingsKept(Failing&& failing) {
    // The file object is opened before the failure is set up, so only the save itself runs under
    // it. The 300-character folder makes the new text far longer than the 16 bytes that
    // TinyFileSizeLimit allows.
    TIniFile file(path_);
    WindowSettings settings;
    settings.left = 100;
    settings.input_folders = {"/new/in/" + std::string(300, 'x')};
    try {
      // The save is handed over as a callable, so that the caller can put a guard around it.
      // Unwinding ends the guard before the handler below runs, and the checks work under normal
      // limits.
      failing([&] { SaveSettings(file, settings); });
      // ADD_FAILURE doesn't return, unlike FAIL, so the file and the folder are still checked when
      // no error was raised.
      ADD_FAILURE() << "no error";
    } catch (const EIniFileException& error) {
      EXPECT_EQ(error.Message(), path_ + " に書き込めません");
    }
    EXPECT_EQ(ReadAll(path_), kEarlier);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"s.ini"})) << "no temporary file is left";
  }

  TempFolder folder_;
  // Initialised from folder_, so it must stay declared after it.
  std::string path_ = folder_ / "s.ini";
};

TEST_F(FailedSave, TheDiskTakingNoMoreKeepsTheEarlierSettings) {
  ExpectTheEarlierSettingsKept([](auto save) {
    const TinyFileSizeLimit full_disk;
    save();
  });
}

TEST_F(FailedSave, AReadOnlyFolderKeepsTheEarlierSettings) {
  ::chmod(folder_.Path().c_str(), 0555);
  // Permission bits don't bind root, for whom the save would succeed and the test would fail
  // without a reason.
  if (::access(folder_.Path().c_str(), W_OK) == 0) GTEST_SKIP() << "the folder stays writable for this user (root)";
  ExpectTheEarlierSettingsKept([](auto save) { save(); });
}

}  // namespace
}  // namespace mirelo
