/*
 * Checks the nonce journal against the real file system through POSIX calls: the mode bits of the
 * file it creates, and its behaviour when writes fail under a process-wide resource limit.
 */
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "security/nonce_guard.hpp"

namespace quenderlin::security {
namespace {

TEST(NonceJournal, FileIsPrivateToTheUser) {
  const auto dir = std::filesystem::temp_directory_path() / "quenderlin-nonces-mode";
  std::filesystem::create_directories(dir);
  const auto file = dir / NONCE_FILE;
  // A leftover from an aborted run could carry its own mode and hide the one the guard gives.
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

// A file size limit of 0 makes every append fail (EFBIG), as a full disk would.
TEST(NonceJournal, AFailedAppendIsReportedOnce) {
  const auto dir = std::filesystem::temp_directory_path() / "quenderlin-nonces-full";
  std::filesystem::create_directories(dir);
  NonceGuard g;
  std::vector<std::string> notes;
  g.set_reporter([&notes](const std::string& note) { notes.push_back(note); });
  g.keep_in(dir / NONCE_FILE, 1000);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ kills the process; ignored, the write returns an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = before;
  // Only the soft limit drops, so an unprivileged process can raise it again.
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.nonce_is_fresh("n" + std::to_string(i), 1000, 1000));
  ::setrlimit(RLIMIT_FSIZE, &before);
  // Limit and handler are restored before the next ASSERT, which leaves the function at once on
  // failure.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("  [replay] cannot write nonces.txt", 0), 0u) << notes[0];
  EXPECT_FALSE(g.nonce_is_fresh("n0", 1000, 1000)) << "the memory goes on";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quenderlin::security
