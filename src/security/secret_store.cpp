/*
 * Keeps the shared secret in a small JSON file and makes one when there is none to use. Loading
 * prepares the directory, tries the stored document unless a reset is asked for, and otherwise
 * writes a new random secret. The stored text is returned as it stands; is_hex_text is a separate
 * test.
 */
#include "security/secret_store.hpp"

#include <fstream>
#include <optional>
#include <sstream>

#include "base/json_reader.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"
#include "security/random.hpp"
#include "base/atomic_file.hpp"
#include "base/paths.hpp"

namespace quenderlin::security {
namespace {

constexpr std::size_t SECRET_BYTES = 32;

// The stored secret's text, or nothing when the file is missing or unusable.
std::optional<std::string> read_stored_secret(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that exists but cannot be opened counts as missing too, so load_or_create_secret goes
  // on to make a new secret.
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  return secret_from_text(buf.str());
}

}  // namespace

std::optional<std::string> secret_from_text(const std::string& text) {
  const auto doc = base::read_json(text);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  const base::Json* secret = base::member(doc, "secret");
  if (!base::is_given(secret)) return std::nullopt;
  // A value that is not a string is given as its JSON text: the number 1234 becomes "1234".
  return secret->is_string() ? secret->get<std::string>() : base::to_json(*secret);
}

bool is_hex_text(const std::string& text) {
  const auto is_blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto is_digit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::size_t i = 0;
  std::size_t pairs = 0;
  while (i < text.size()) {
    if (is_blank(text[i])) {
      ++i;
      continue;
    }
    // The two digits of a pair must touch: "ab cd" passes, "a bcd" and "abc" do not. The length
    // test comes first and guards the read of the second digit.
    if (i + 1 >= text.size() || !is_digit(text[i]) || !is_digit(text[i + 1])) return false;
    i += 2;
    ++pairs;
  }
  // Empty or blank text has no pairs and is refused here, although decode_hex would turn it into
  // zero bytes.
  return pairs > 0;
}

void write_secret_file(const std::filesystem::path& file, const std::string& secret) {
  base::write_file_atomically(file, base::to_json(base::Json{{"secret", secret}}));
}

std::string load_or_create_secret(bool reset, const std::filesystem::path& config_dir) {
  std::error_code ec;
  base::make_private_directory(config_dir, ec);
  if (ec) throw std::filesystem::filesystem_error("cannot create the configuration directory", config_dir, ec);
  const auto file = config_dir / "config.json";
  if (!reset) {
    if (auto stored = read_stored_secret(file)) {
      // Repeated on every successful load, so a file whose mode was widened since is narrowed
      // again.
      harden_perms(file);
      return *stored;
    }
  }
  const std::string secret = to_hex(random_bytes(SECRET_BYTES));
  write_secret_file(file, secret);
  harden_perms(file);
  return secret;
}

}  // namespace quenderlin::security
