// A fresh folder under /tmp for the files of one test, removed with all it
// holds when the test ends unless keep() was called (to look at a failure).
#ifndef QBF_TEST_SCRATCH_DIR_H
#define QBF_TEST_SCRATCH_DIR_H

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

class ScratchDir {
 public:
  // `prefix` names the folder: /tmp/PREFIX.XXXXXX.
  explicit ScratchDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    path_ = mkdtemp(&pattern[0]) ? pattern : "";
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void keep() { keep_ = true; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool keep_ = false;
};

#endif
