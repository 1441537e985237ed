// A folder of a test's own in the system's temporary folder, open to its owner alone, removed with
// all it holds when the object goes: also when a failed assertion has ended the test early.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

class TemporaryFolder {
 public:
  // `name` starts the folder's name, to tell whose a folder left by a killed run is.
  explicit TemporaryFolder(std::string_view name = "brellix-test") {
    namespace fs = std::filesystem;
    std::random_device random;
    // A name that is taken is passed over, so that two runs at once never share a folder.
    do {
      path_ = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(random()));
    } while (!fs::create_directory(path_));
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
