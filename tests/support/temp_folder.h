// A folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace mirelo::testing {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    // Process id and counter keep folders apart: the second one made by process 41 ends in 41-1.
    path_ = std::filesystem::temp_directory_path() /
            ("mirelo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // Contents of a folder whose permissions a test took away could not be removed. The error code
    // keeps the destructor from throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace mirelo::testing
