/*
 * Handles the portable side of an update download: naming the installer file, hashing it, wording
 * a checksum mismatch and removing the folders of earlier runs. The cleanup first waits for a
 * running setup, then walks the temporary directory and deletes a folder only when both its name
 * and the platform's ownership check agree. Hashing reports failures by exception, while the
 * cleanup swallows them.
 */
#include "system/download.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace quenderlin::system {
namespace {

constexpr const char* FALLBACK_INSTALLER_NAME = "Quenderlin-Setup.exe";
constexpr std::size_t SHOWN_DIGITS = 12;
// A setup that the user leaves open on its first page may run for long; after this the sweep
// goes on without it, and its folder goes at a later start.
constexpr std::chrono::seconds SETUP_WAIT_LIMIT{300};

// The high half of a byte comes first and leading zeros stay, so 0x0a becomes "0a" and the text
// has two digits per byte.
std::string to_hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    hex += DIGITS[bytes[i] >> 4];
    hex += DIGITS[bytes[i] & 0x0f];
  }
  return hex;
}

// The first `count` characters of UTF-8 text, never cutting a character in two.
std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  // Each outer step takes one lead byte, the inner loop its continuation bytes (10xxxxxx). With
  // count 1, a text starting with a two-byte character yields 2 bytes.
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size() && chars < count; ++chars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

bool is_download_dir_name(const std::filesystem::path& name) {
  const std::u8string text = name.u8string();
  const std::string_view prefix = DOWNLOAD_DIR_PREFIX;
  // The size test keeps std::equal inside the text and also rejects a name that is the bare
  // prefix.
  return text.size() > prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char8_t b) { return char8_t(a) == b; });
}

}  // namespace

std::string installer_file_name(std::string_view url) {
  const auto slash = url.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
  // The result serves as a file name, so names that mean a directory, or hold a Windows separator
  // or drive colon, are replaced. An address ending in "/" leaves an empty name and gets the
  // fallback too.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\:") != std::string_view::npos) {
    return FALLBACK_INSTALLER_NAME;
  }
  return std::string(name);
}

std::string sha256_file_hex(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("could not read the downloaded file");
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 unavailable");
  std::array<char, 64 * 1024> buffer;
  while (in) {
    in.read(buffer.data(), buffer.size());
    // The last read usually comes up short and sets the fail state, yet its bytes still count;
    // gcount tells how many there are.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Only bad() marks a read error here: reaching the end of the file sets the fail bit as well, so
  // testing that would reject every file.
  if (in.bad()) throw std::runtime_error("could not read the downloaded file");
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) throw std::runtime_error("SHA-256 failed");
  return to_hex(digest.data(), length);
}

void sweep_download_dirs(const std::filesystem::path& temp) noexcept {
  try {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
      const std::filesystem::path& dir = it->path();
      // The name alone proves nothing in a shared temporary directory, so ownership is checked
      // before anything is deleted.
      if (!is_download_dir_name(dir.filename()) || !is_own_directory(dir)) continue;
      // A separate error code keeps one failed removal from ending the loop, which stops when ec
      // is set.
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);  // left as it is when it cannot go
    }
  } catch (...) {
  }
}

void clean_up_earlier_downloads() noexcept {
  // Waiting first lets this sweep take the folder of a setup that ends within the limit.
  wait_while_a_setup_runs(SETUP_WAIT_LIMIT);
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (!ec) sweep_download_dirs(temp);
}

// The cut counts characters, so an expected value that is not plain hexadecimal still gives valid
// UTF-8. A value shorter than 12 characters is shown whole, with the ellipsis still added.
std::string checksum_mismatch_message(std::string_view expected, std::string_view actual) {
  return "checksum mismatch (expected " + std::string(utf8_prefix(expected, SHOWN_DIGITS)) + "\u2026, got " +
         std::string(utf8_prefix(actual, SHOWN_DIGITS)) + "\u2026)";
}

}  // namespace quenderlin::system
