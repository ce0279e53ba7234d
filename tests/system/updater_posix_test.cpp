// The update check and the installer download against a loopback HTTP server started here.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "system/loopback_http_server.hpp"
#include "system/updater.hpp"

namespace quenderlin::system {
namespace {

using test::CannedAnswer;
namespace fs = std::filesystem;

// Computes the checksum independently of the updater. Each byte gives two lower-case digits, high
// half first: 0x0f becomes "0f", so the 32 bytes of SHA-256 make 64 digits.
std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i)
    hex += "0123456789abcdef"[digest[i] >> 4], hex += "0123456789abcdef"[digest[i] & 15];
  return hex;
}

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A record that the manifests served here never contain: finding version 9.9.9 in the slot after a
// check proves that the check left it alone.
UpdateInfo earlier_record() { return UpdateInfo{"9.9.9", "http://127.0.0.1:9/old.exe", "ab", nullptr}; }

// Gives each test its own server, slot and temporary directory. The two environment variables
// steer the updater to them, and since they are process-wide, TearDown clears them again.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quenderlin-updater-test-XXXXXX";
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
    // The directory must exist before TMPDIR points to it, since downloads are expected below it.
    temp_ = ::mkdtemp(pattern);
    ::setenv("TMPDIR", temp_.c_str(), 1);
    ::setenv("QUENDERLIN_UPDATE_URL", server_.url("/latest.json").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::unsetenv("QUENDERLIN_UPDATE_URL");
    // With an error_code, remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(temp_, ec);
  }

  void serve_manifest(const std::string& json) { server_.answer("/latest.json", CannedAnswer{200, json, "", false}); }

  // An installer that leaves a marker file when it runs.
  std::string installer_script() const { return "#!/bin/sh\necho started > '" + (temp_ / "marker").string() + "'\n"; }

  // The installer may still be running when the updater returns, so this polls for up to 200 × 50
  // ms = 10 s and stops as soon as the marker exists.
  bool marker_appears() const {
    for (int i = 0; i < 200 && !fs::exists(temp_ / "marker"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(temp_ / "marker");
  }

  test::LoopbackHttpServer server_;
  fs::path temp_;
  UpdateSlot slot_;
};

TEST_F(UpdaterTest, ANewerVersionIsPublishedAndAnnounced) {
  serve_manifest(R"({"version": " 1.4.0 ", "url": "http://x.test/a.exe", "sha256": " ABC ", "notes": [1, "n"]})");
  testing::internal::CaptureStdout();
  check_for_update(slot_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  [update] available: 1.4.0\n");
  const auto info = slot_.get();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, "1.4.0");
  EXPECT_EQ(info->url, "http://x.test/a.exe");
  EXPECT_EQ(info->sha256, "abc");
  EXPECT_EQ(info->notes, nlohmann::ordered_json::parse(R"([1, "n"])"));
}

TEST_F(UpdaterTest, OnlyNewerVersionsKeepARecord) {
  const struct {
    const char* version;
    bool published;
  } cases[] = {{"1.3.0", false},  {"1.3", false}, {"1.3.1", true},
               {"1.3.0.0", true}, {"2", true},    {"release-1.4", true}};
  for (const auto& c : cases) {
    // Starting from a filled slot shows that a version that isn't newer empties it, rather than
    // merely adding nothing.
    slot_.set(earlier_record());
    serve_manifest(std::string(R"({"version": ")") + c.version + R"(", "url": "http://x.test/a.exe"})");
    testing::internal::CaptureStdout();
    check_for_update(slot_);
    const std::string printed = testing::internal::GetCapturedStdout();
    const auto info = slot_.get();
    ASSERT_EQ(info.has_value(), c.published) << c.version;
    if (info) {
      EXPECT_EQ(info->version, c.version);
    }
    EXPECT_EQ(printed.empty(), !c.published) << c.version;
  }
}

// A readable manifest that offers nothing counts as a successful check, so it clears the slot,
// unlike the failures in the next test.
TEST_F(UpdaterTest, AManifestWithoutUrlOrVersionEmptiesAnEarlierRecord) {
  for (const char* manifest : {R"({"version": "2.0"})", R"({"version": "", "url": "http://x.test/a.exe"})"}) {
    slot_.set(earlier_record());
    serve_manifest(manifest);
    check_for_update(slot_);
    EXPECT_FALSE(slot_.get()) << manifest;
  }
}

TEST_F(UpdaterTest, AFailedCheckKeepsTheEarlierRecord) {
  // A valid manifest for a newer version apart from its padding of 2 MiB, so only its size can
  // make the check fail.
  const std::string huge = R"({"version": "2", "url": "u", "pad": ")" + std::string(2 * 1024 * 1024, 'x') + "\"}";
  const struct {
    const char* what;
    CannedAnswer answer;
  } cases[] = {
      {"status 500", {500, R"({"version": "2", "url": "u"})", "", false}},
      {"status 404", {404, R"({"version": "2", "url": "u"})", "", false}},
      {"not JSON", {200, "<html>", "", false}},
      {"not an object", {200, R"(["2", "u"])", "", false}},
      {"not UTF-8", {200, "{\"version\": \"2\xff\", \"url\": \"u\"}", "", false}},
      {"huge", {200, huge, "", false}},
      {"no byte for 8 s", {200, R"({"version": "2", )", "", true}},
  };
  // Every case must leave the earlier record in place, and check_for_update must not throw. The
  // stalled case lasts until the updater's read time-out, which makes this test slow.
  for (const auto& c : cases) {
    slot_.set(earlier_record());
    server_.answer("/latest.json", c.answer);
    check_for_update(slot_);
    const auto info = slot_.get();
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->version, "9.9.9") << c.what;
  }
}

// A variable that is set but empty differs from an unset one: the check must fail quietly,
// printing nothing and keeping the record, rather than fall back to a built-in address.
TEST_F(UpdaterTest, AnEmptyAddressFailsWithoutUsingTheDefault) {
  ::setenv("QUENDERLIN_UPDATE_URL", "", 1);
  slot_.set(earlier_record());
  testing::internal::CaptureStdout();
  check_for_update(slot_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(slot_.get());
  EXPECT_EQ(slot_.get()->version, "9.9.9");
}

TEST_F(UpdaterTest, RedirectsAreFollowed) {
  ::setenv("QUENDERLIN_UPDATE_URL", server_.url("/moved").c_str(), 1);
  // The Location is a bare path, so it also has to be resolved against the server's address.
  server_.answer("/moved", CannedAnswer{302, "", "Location: /latest.json\r\n", false});
  serve_manifest(R"({"version": "1.5", "url": "http://x.test/a.exe"})");
  testing::internal::CaptureStdout();
  check_for_update(slot_);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(slot_.get());
  EXPECT_EQ(slot_.get()->version, "1.5");
}

// Runs the whole path: the manifest fills the slot, and the record from the slot drives the
// download, the checksum comparison and the start of the script.
TEST_F(UpdaterTest, AMatchingInstallerIsSavedInAPrivateDirectoryAndStarted) {
  const std::string script = installer_script();
  server_.answer("/dl/setup.sh", CannedAnswer{200, script, "", false});
  // The checksum is served in upper case with blanks around it, so the later comparison passes
  // only if it was normalised on the way.
  serve_manifest(R"({"version": "1.4", "url": ")" + server_.url("/dl/setup.sh") + R"(", "sha256": "  )" +
                 upper(sha256_hex(script)) + R"(  "})");
  testing::internal::CaptureStdout();
  check_for_update(slot_);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(slot_.get());

  const fs::path started = download_and_install_update(*slot_.get());
  EXPECT_EQ(started.filename(), "setup.sh");
  // The file sits exactly one level below the temporary directory, in a directory made for this
  // download.
  EXPECT_EQ(started.parent_path().parent_path(), temp_);
  struct stat dir_info {};
  ASSERT_EQ(::stat(started.parent_path().c_str(), &dir_info), 0);
  // The mask drops the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(dir_info.st_mode & 0777, 0700u);
  EXPECT_TRUE(marker_appears());

  // Every download gets a directory of its own.
  fs::remove(temp_ / "marker");
  // The first marker was removed just above, so its return proves that the second download was
  // started too.
  const fs::path again = download_and_install_update(*slot_.get());
  EXPECT_NE(again.parent_path(), started.parent_path());
  EXPECT_TRUE(marker_appears());
}

// With nothing after the last slash there is no file name to take from the address, so a fixed one
// is used.
TEST_F(UpdaterTest, AnAddressEndingInSlashSavesTheDefaultName) {
  const std::string script = installer_script();
  server_.answer("/dl/", CannedAnswer{200, script, "", false});
  const fs::path started =
      download_and_install_update(UpdateInfo{"1.4", server_.url("/dl/"), sha256_hex(script), nullptr});
  EXPECT_EQ(started.filename(), "Quenderlin-Setup.exe");
  EXPECT_TRUE(marker_appears());
}

TEST_F(UpdaterTest, AMismatchNamesTwelveDigitsOfEachStartsNothingAndRemovesTheDownload) {
  const std::string script = installer_script();
  server_.answer("/dl/setup.sh", CannedAnswer{200, script, "", false});
  // Sixty-four zeros have the length of a real SHA-256, so the refusal comes from the comparison
  // and not from the form of the value. The message shows the first twelve digits of both.
  const std::string expected = std::string(64, '0');
  try {
    download_and_install_update(UpdateInfo{"1.4", server_.url("/dl/setup.sh"), expected, nullptr});
    FAIL() << "a mismatching download was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "checksum mismatch (expected 000000000000\u2026, got " + sha256_hex(script).substr(0, 12) + "\u2026)");
  }
  // The refused file goes with its directory.
  EXPECT_TRUE(fs::is_empty(temp_));
}

TEST_F(UpdaterTest, ARecordWithoutChecksumDownloadsNothing) {
  try {
    download_and_install_update(UpdateInfo{"1.4", server_.url("/dl/setup.sh"), "", nullptr});
    FAIL() << "a record without checksum was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "the update manifest gives no checksum");
  }
  // The refusal has to come before any request is made, not after a download that can't be
  // verified.
  EXPECT_TRUE(server_.requested_paths().empty());
  EXPECT_TRUE(fs::is_empty(temp_));
}

// No answer is registered for this path, so the server sends its 404. The message names the
// status, which shows that the failure is reported before any checksum comparison.
TEST_F(UpdaterTest, AFailedDownloadIsReportedAndLeavesNothing) {
  try {
    download_and_install_update(UpdateInfo{"1.4", server_.url("/dl/missing.sh"), std::string(64, 'a'), nullptr});
    FAIL() << "a 404 download was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "download failed: HTTP status 404");
  }
  EXPECT_TRUE(fs::is_empty(temp_));
}

// Injected steps replace the real check and the real sleep, so the order and the pause of 24 × 60
// × 60 = 86400 seconds are tested without waiting.
TEST(UpdateLoop, ChecksAtOnceThenPausesADayAfterEachCheck) {
  struct Stop {};
  UpdateSlot slot;
  std::vector<std::string> steps;
  const UpdateLoopSteps injected{[&](UpdateSlot& s) {
                                   EXPECT_EQ(&s, &slot);
                                   steps.push_back("check");
                                 },
                                 [&](std::chrono::seconds pause) {
                                   steps.push_back("sleep " + std::to_string(pause.count()));
                                   // Throwing from the second sleep is how the test leaves the
                                   // loop; this needs update_loop to let exceptions from its steps
                                   // pass. A local type can't be confused with another error.
                                   if (steps.size() == 4) throw Stop{};
                                 }};
  EXPECT_THROW(update_loop(slot, injected), Stop);
  EXPECT_EQ(steps, (std::vector<std::string>{"check", "sleep 86400", "check", "sleep 86400"}));
}

TEST(UpdateSlot, GivesCopiesAndIsReplacedWhole) {
  UpdateSlot slot;
  EXPECT_FALSE(slot.get());
  slot.set(UpdateInfo{"1.4", "u", "s", nullptr});
  // The copy must keep 1.4 after the slot has moved on to 1.5, so a reader never sees a record
  // change under it.
  auto copy = slot.get();
  slot.set(UpdateInfo{"1.5", "v", "t", nullptr});
  EXPECT_EQ(copy->version, "1.4");
  EXPECT_EQ(slot.get()->version, "1.5");
  slot.set(std::nullopt);
  EXPECT_FALSE(slot.get());
}

}  // namespace
}  // namespace quenderlin::system
