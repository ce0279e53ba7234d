/*
 * Runs the storing and loading of the restore token against real files in a temporary directory. A
 * well-formed token comes back as stored; missing, malformed, linked or unreadable files give an
 * empty string instead of an error. Each test works in a directory of its own, made before it and
 * removed after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "input/remote_desktop_token.hpp"

namespace quenderlin::input {
namespace {

namespace fs = std::filesystem;

struct TokenFileFixture : ::testing::Test {
  // Process id and test name together keep test processes that run side by side out of each
  // other's directory.
  fs::path dir = fs::temp_directory_path() / ("token-" + std::to_string(::getpid()) +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path file = dir / REMOTE_DESKTOP_TOKEN_FILE;
  void SetUp() override {
    // Clears what an interrupted run with the same process id may have left.
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
  }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces any earlier content. The stream is a temporary, so the file is flushed and closed
  // before the next statement reads it.
  void write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
};

TEST_F(TokenFileFixture, KeepsATokenPrivatelyAndGivesItBack) {
  store_restore_token(file, "0f8a6c1e-3b2d-4f5e-9a7b-1c2d3e4f5a6b");
  EXPECT_EQ(load_restore_token(file), "0f8a6c1e-3b2d-4f5e-9a7b-1c2d3e4f5a6b");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask keeps the permission bits: read and write for the owner, nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  store_restore_token(file, "second.token_2");
  EXPECT_EQ(load_restore_token(file), "second.token_2");
  store_restore_token(file, "");  // forgotten
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(load_restore_token(file), "");
}

TEST_F(TokenFileFixture, FilesThatHoldNoTrustworthyTokenAreIgnored) {
  // The NUL case passes its length, 7, because the string would otherwise end after "abc".
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"a line break alone", "\n"},
      {"blanks inside", "abc def\n"},
      {"control bytes", std::string("abc\0def", 7)},
      {"not ASCII", "t\xc3\xb6ken"},
      {"two lines", "abc\ndef\n"},
      {"too long", std::string(MAX_RESTORE_TOKEN + 1, 'a')},
      {"binary garbage", std::string(5000, '\xff')},
  };
  for (const auto& c : cases) {
    write(file, c.content);
    EXPECT_EQ(load_restore_token(file), "") << c.name;
  }
  // The limit counts the token without its line break: MAX_RESTORE_TOKEN characters plus "\n" are
  // accepted, one character more is not.
  write(file, std::string(MAX_RESTORE_TOKEN, 'a') + "\n");
  EXPECT_EQ(load_restore_token(file), std::string(MAX_RESTORE_TOKEN, 'a')) << "the longest token";
}

TEST_F(TokenFileFixture, NeitherReadsNorWritesThroughASymlink) {
  const fs::path outside = dir / "outside";
  // The target holds a well-formed token, so an empty result below can only come from the link.
  write(outside, "token-outside\n");
  fs::create_symlink(outside, file);
  EXPECT_EQ(load_restore_token(file), "") << "a symlink is not followed";
  store_restore_token(file, "new-token");
  EXPECT_FALSE(fs::is_symlink(file)) << "the link itself was replaced";
  EXPECT_EQ(load_restore_token(file), "new-token");
  std::ifstream in(outside);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "token-outside") << "the file outside was not touched";
}

TEST_F(TokenFileFixture, AnUnreadableOrMissingPlaceGivesNoTokenAndNoError) {
  fs::create_directory(file);  // a directory where the file should be
  EXPECT_EQ(load_restore_token(file), "");
  // The bare calls are checks too: an exception from either would fail the test.
  store_restore_token(file, "token");  // cannot replace a directory: ignored
  EXPECT_EQ(load_restore_token(dir / "missing" / "file"), "");
  store_restore_token(dir / "missing" / "file", "token");
  // Storing does not create missing parent directories.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace quenderlin::input
