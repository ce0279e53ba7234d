#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace quenderlin::security {

// A file kept open for appending: created private to the user (0600 on POSIX) when missing, and
// not inherited by started programs. Each append is one write at the end of the file.
class AppendFile {
 public:
  // Throws std::system_error when the file cannot be opened or created.
  explicit AppendFile(const std::filesystem::path& path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Throws std::system_error when the bytes could not all be written.
  void append(std::string_view bytes);

 private:
  std::intptr_t handle_;
};

}  // namespace quenderlin::security
