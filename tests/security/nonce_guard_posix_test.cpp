#include <sys/stat.h>

#include <gtest/gtest.h>

#include "security/nonce_guard.hpp"

namespace quenderlin::security {
namespace {

TEST(NonceJournal, FileIsPrivateToTheUser) {
  const auto dir = std::filesystem::temp_directory_path() / "quenderlin-nonces-mode";
  std::filesystem::create_directories(dir);
  const auto file = dir / NONCE_FILE;
  std::filesystem::remove(file);
  {
    NonceGuard g;
    g.keep_in(file, 1000);
    g.nonce_is_fresh("n", 1000, 1000);
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quenderlin::security
