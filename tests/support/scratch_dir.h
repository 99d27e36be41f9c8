// Where tests keep the files they write: a memory file system when the machine
// has one, since DSF saves wait for the disk at every batch and the tests save
// thousands of times; the system's temporary folder otherwise.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace zk::test {

inline std::filesystem::path ScratchRoot() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK | X_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
  }();
  return root;
}

}  // namespace zk::test
