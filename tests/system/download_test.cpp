/*
 * Tests the helpers around an installer download: choosing a local file name from the address,
 * wording a checksum mismatch, and hashing a file. They are independent of each other, and only
 * the hashing test touches the disk.
 */
#include "system/download.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace quenderlin::system {
namespace {

// The name is whatever follows the last slash, even one inside a query, so "?sig=1/2" gives "2".
// An empty piece, "." and "..", or one holding a backslash or a colon could point outside the
// target directory or name no file, so the fixed name is used.
TEST(InstallerFileName, TakesTheLastPieceOfTheAddressOrFallsBack) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://example.test/dl/Quenderlin-1.4.0.exe", "Quenderlin-1.4.0.exe"},
      {"https://example.test/dl/setup%20x.exe?sig=1/2", "2"},
      {"https://example.test/get?file=setup.exe", "get?file=setup.exe"},
      {"setup.exe", "setup.exe"},
      {"https://example.test/dl/", "Quenderlin-Setup.exe"},
      {"https://example.test/dl/.", "Quenderlin-Setup.exe"},
      {"https://example.test/dl/..", "Quenderlin-Setup.exe"},
      {"https://example.test/dl/..\\evil.exe", "Quenderlin-Setup.exe"},
      {"C:evil.exe", "Quenderlin-Setup.exe"},
      {"", "Quenderlin-Setup.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_file_name(c.url), c.name) << c.url;
}

// The ellipsis is added even when the value is shorter than twelve characters, as "abc" shows.
TEST(ChecksumMismatchMessage, NamesTwelveCharactersOfEach) {
  EXPECT_EQ(checksum_mismatch_message("0123456789abcdef0123", "fedcba9876543210fedc"),
            "checksum mismatch (expected 0123456789ab\u2026, got fedcba987654\u2026)");
  EXPECT_EQ(checksum_mismatch_message("abc", "e3b0c44298fc1c149afbf4c8996fb924"),
            "checksum mismatch (expected abc\u2026, got e3b0c44298fc\u2026)");
  // Characters, not bytes: a multi-byte character is never cut in two.
  EXPECT_EQ(
      checksum_mismatch_message("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "0"),
      "checksum mismatch (expected \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u2026, got "
      "0\u2026)");
}

TEST(Sha256FileHex, DigestsTheWholeFile) {
  const auto file = std::filesystem::temp_directory_path() / ("quenderlin-sha-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << "abc";
  EXPECT_EQ(sha256_file_hex(file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Truncating leaves an empty file, which still has a digest. A missing file, tried last, must
  // throw instead of giving that same value.
  std::ofstream(file, std::ios::binary | std::ios::trunc).close();
  EXPECT_EQ(sha256_file_hex(file), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  std::filesystem::remove(file);
  EXPECT_THROW(sha256_file_hex(file), std::runtime_error);
}

}  // namespace
}  // namespace quenderlin::system
