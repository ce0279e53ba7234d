/*
 * Finds the home directory from the environment or the user database, and creates directories
 * closed to other users.
 */
#include "base/paths.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quenderlin::base {

std::filesystem::path home_dir() {
  // An empty HOME counts as unset; the password entry comes next, the current directory last.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return ".";
}

// Permissions are only taken away: 0755 becomes 0700, and 0550 becomes 0500 without gaining write
// access.
void make_private_directory(const std::filesystem::path& dir, std::error_code& ec) {
  std::filesystem::create_directories(dir, ec);
  if (ec) return;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    ec.assign(errno, std::generic_category());
    return;
  }
  // Another user's directory (a shared HOME) is left as its owner set it.
  if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid() && ::chmod(dir.c_str(), st.st_mode & 0700) != 0) {
    ec.assign(errno, std::generic_category());
  }
}

const char* line_ending() { return "\n"; }

}  // namespace quenderlin::base
