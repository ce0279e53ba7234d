/*
 * Runs load_or_create_secret on real files in a directory of each test's own, then compares the
 * returned secret with the bytes and permission bits left on disk. A usable stored secret comes
 * back with its text untouched, while an unusable one, or a reset, leads to a new document being
 * written. The fixture writes the starting file and reads the result back, and the caller is left
 * to judge whether a returned secret is really hex.
 */
#include "security/secret_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace quenderlin::security {
namespace {

namespace fs = std::filesystem;

// Each test gets its own root, named after the process and the test, so parallel runs do not meet.
// Only write() creates dir_; a test that skips it starts with neither "home" nor the directory
// below it.
class SecretStore : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quenderlin-secret-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so leftovers of an earlier run that broke off are cleared
    // first.
    fs::remove_all(root_);
    dir_ = root_ / "home" / ".quenderlin";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path file() const { return dir_ / "config.json"; }
  // Replaces any earlier content. The permissions are set after writing, so the result does not
  // depend on the umask.
  void write(const std::string& content, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(dir_);
    std::ofstream(file(), std::ios::binary) << content;
    fs::permissions(file(), perms);
  }
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Keeps only the nine permission bits and drops the file type, so the result compares directly
  // with 0600.
  unsigned mode() const {
    struct stat st {};
    ::stat(file().c_str(), &st);
    return st.st_mode & 0777;
  }

  fs::path root_, dir_;
};

// The exact form of a freshly written file: 12 characters up to the opening quote of the value, 64
// lower-case hex digits and 2 closing characters make 78. There is no room for a final newline or
// another member.
bool is_new_secret_document(const std::string& text, const std::string& secret) {
  return text.size() == 78 && text == "{\"secret\": \"" + secret + "\"}" &&
         std::regex_match(secret, std::regex("[0-9a-f]{64}"));
}

TEST_F(SecretStore, FirstStartCreatesPrivateFileAndSecondStartKeepsIt) {
  const auto first = load_or_create_secret(false, dir_);
  EXPECT_TRUE(is_new_secret_document(read(), first));
  EXPECT_EQ(mode(), 0600u);
  const auto bytes = read();
  EXPECT_EQ(load_or_create_secret(false, dir_), first);
  EXPECT_EQ(read(), bytes);
  EXPECT_TRUE(fs::is_empty(dir_) == false && std::distance(fs::directory_iterator(dir_), {}) == 1)
      << "no temporary file is left behind";
}

// Each round overwrites the document that the round before produced. An empty string, null, zero
// and an empty object all count as having no secret, just like text that does not parse or lacks
// the member.
TEST_F(SecretStore, UnusableFilesAreReplaced) {
  // Nested beyond what is read at all, as an edited file might be: like any text that is not JSON.
  const std::string deep = "{\"secret\": " + std::string(100000, '[') + "1" + std::string(100000, ']') + ", \"x\": 1}";
  for (const std::string content : {"", "[1, 2]", "{\"secret\": \"\"}", "{\"secret\": null}", "{\"secret\": 0}",
                                    "{\"secret\": {}}", "not json", "{\"other\": 1}", deep.c_str()}) {
    write(content);
    const auto secret = load_or_create_secret(false, dir_);
    EXPECT_TRUE(is_new_secret_document(read(), secret)) << "[" << content << "] -> " << read();
  }
}

// The file starts as 0644 and must end as 0600 with the same bytes. Upper-case digits are not
// normalised, and the extra member survives because nothing is rewritten.
TEST_F(SecretStore, UsableFilesAreReturnedUnchanged) {
  const std::string upper(64, 'A');
  const std::string with_extra = "{\"secret\": \"" + upper + "\", \"note\": 1}";
  write(with_extra, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(load_or_create_secret(false, dir_), upper);
  EXPECT_EQ(read(), with_extra);
  EXPECT_EQ(mode(), 0600u) << "wider permissions are narrowed";
}

// The old secret is usable, so only the reset flag can cause the replacement. The new document is
// written whole and not merged, which is why "note" disappears.
TEST_F(SecretStore, ResetReplacesAUsableSecretAndDropsOtherMembers) {
  write("{\"secret\": \"" + std::string(64, 'b') + "\", \"note\": 1}");
  const auto secret = load_or_create_secret(true, dir_);
  EXPECT_NE(secret, std::string(64, 'b'));
  EXPECT_TRUE(is_new_secret_document(read(), secret));
}

// Loading does not check for hex. A non-zero number comes back as its digits, and "12345" then
// fails is_hex_text because five digits leave one without a partner. Blanks between pairs and a
// final newline are accepted.
TEST_F(SecretStore, NonHexSecretIsReturnedForTheCallerToRefuse) {
  write("{\"secret\": \"not hex at all\"}");
  EXPECT_EQ(load_or_create_secret(false, dir_), "not hex at all");
  write("{\"secret\": 12345}");
  EXPECT_EQ(load_or_create_secret(false, dir_), "12345");
  EXPECT_FALSE(is_hex_text("12345"));
  EXPECT_FALSE(is_hex_text("not hex at all"));
  EXPECT_TRUE(is_hex_text(std::string(64, 'A')));
  EXPECT_TRUE(is_hex_text("ab cd\n"));
}

// The parent exists but a regular file holds the directory's name, so creating it must fail. The
// error reaches the caller instead of a secret that was not stored.
TEST_F(SecretStore, ADirectoryThatCannotBeMadeFails) {
  fs::create_directories(dir_.parent_path());
  std::ofstream(dir_) << "a file where the directory should be";
  EXPECT_THROW(load_or_create_secret(false, dir_), std::system_error);
}

}  // namespace
}  // namespace quenderlin::security
