// The sweep of download directories that earlier runs left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "system/download.hpp"

namespace quenderlin::system {
namespace {

namespace fs = std::filesystem;

// Builds one entry for each reason to remove or to keep, sweeps once, then looks at what is left.
// An entry goes only if it has the update prefix, is a real directory and belongs to this user.
TEST(SweepDownloadDirs, RemovesOnlyThisUsersDownloadDirectories) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a string literal.
  char pattern[] = "/tmp/quenderlin-sweep-test-XXXXXX";
  const fs::path temp = ::mkdtemp(pattern);
  const fs::path outside = temp / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "not ours to remove";

  fs::create_directories(temp / "quenderlin-update-a1b2c3" / "nested");
  std::ofstream(temp / "quenderlin-update-a1b2c3" / "Quenderlin-Setup.exe") << "setup";
  fs::create_directories(temp / "quenderlin-update-empty");
  fs::create_directories(temp / "quenderlin-other");
  std::ofstream(temp / "quenderlin-update-file") << "a file, not a download directory";
  // The name matches, but this is a link. Following it would delete keep.txt in a directory that
  // the sweep has no claim to.
  fs::create_directory_symlink(outside, temp / "quenderlin-update-link");
  // Giving a directory to another owner needs root, so the ownership case runs only then and is
  // left out for ordinary users.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    fs::create_directories(temp / "quenderlin-update-someone-else");
    ASSERT_EQ(::chown((temp / "quenderlin-update-someone-else").c_str(), 65534, 65534), 0);
  }

  sweep_download_dirs(temp);

  EXPECT_FALSE(fs::exists(temp / "quenderlin-update-a1b2c3"));
  EXPECT_FALSE(fs::exists(temp / "quenderlin-update-empty"));
  EXPECT_TRUE(fs::is_directory(temp / "quenderlin-other"));
  EXPECT_TRUE(fs::is_regular_file(temp / "quenderlin-update-file"));
  EXPECT_TRUE(fs::is_symlink(temp / "quenderlin-update-link"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  if (as_root) {
    EXPECT_TRUE(fs::is_directory(temp / "quenderlin-update-someone-else"));
  }

  sweep_download_dirs(temp / "missing");  // a temporary directory that is gone: nothing happens
  fs::remove_all(temp);
}

}  // namespace
}  // namespace quenderlin::system
