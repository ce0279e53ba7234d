/*
 * The POSIX side of the download: creates the private folder, checks who owns a folder found
 * later, and launches the finished installer. Failures of system calls become runtime errors with
 * the system's own text.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "system/download.hpp"

extern char** environ;

namespace quenderlin::system {
namespace {

std::runtime_error os_error(const std::string& what, int error) {
  return std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

std::filesystem::path make_private_download_dir() {
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no directory for temporary files: " + ec.message());
  // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string;
  // afterwards it holds the real path.
  std::string pattern = (temp / (std::string(DOWNLOAD_DIR_PREFIX) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw os_error("could not create the download directory", errno);
  return pattern;  // mkdtemp makes it with mode 0700
}

bool is_own_directory(const std::filesystem::path& dir) noexcept {
  struct stat info {};
  // lstat looks at the link itself, so a link to one of the user's own directories fails the
  // S_ISDIR test.
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

void wait_while_a_setup_runs(std::chrono::seconds) noexcept {}

void start_installer(const std::filesystem::path& file) {
  const std::string path = file.string();
  // This must precede the spawn, which needs execute permission; the mode becomes 0700 whatever it
  // was before.
  if (::chmod(path.c_str(), S_IRWXU) != 0) throw os_error("could not make the installer executable", errno);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawn returns its error code instead of setting errno, so that value goes into the
  // message. The child inherits this process's environment.
  if (const int error = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ); error != 0) {
    throw os_error("could not start the installer", error);
  }
}

}  // namespace quenderlin::system
