#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "base/paths.hpp"

namespace quenderlin::base {
namespace {

std::filesystem::path known_profile_folder() {
  PWSTR folder = nullptr;
  std::filesystem::path result;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder))) result = folder;
  ::CoTaskMemFree(folder);
  return result;
}

}  // namespace

// The profile directory as wide characters all the way, so that a user name outside the ANSI code
// page still gives a usable path.
std::filesystem::path home_dir() {
  if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && *profile != L'\0') return profile;
  if (auto folder = known_profile_folder(); !folder.empty()) return folder;
  return ".";
}

void make_private_directory(const std::filesystem::path& dir, std::error_code& ec) {
  std::filesystem::create_directories(dir, ec);
}

const char* line_ending() { return "\r\n"; }

}  // namespace quenderlin::base
