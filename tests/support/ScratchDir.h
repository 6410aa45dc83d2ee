// A fresh host directory for one test, entered as the current directory
// and removed with everything in it afterwards; small file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace zaq::test {

class ScratchDir {
 public:
  // prefix: the directory's name before its random part. The DOS form of
  // a name in /tmp numbers it among the siblings that share its first six
  // letters, which tests running at the same time create and remove: a test
  // that compares that form takes a prefix of its own.
  explicit ScratchDir(const std::string& prefix = "zaq-test") {
    std::string templ = "/tmp/" + prefix + "-XXXXXX";
    path_ = mkdtemp(templ.data());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    // Read-only directories left by a test must not stop the removal.
    for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline void WriteHostFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zaq::test
