#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenderlin::security {

// Shared with the phone application: the HKDF salt of the wrap key (18 ASCII bytes).
inline constexpr const char* PAIR_HKDF_SALT = "quenderlin-pair-v3";
inline constexpr int SEALED_SECRET_VERSION = 3;

// One error for every unusable phone key, with no detail.
class BadKeyExchangeError : public std::runtime_error {
 public:
  BadKeyExchangeError() : std::runtime_error("bad key exchange") {}
};

// The shared secret sealed to one phone's X25519 key; the texts are lower-case hexadecimal.
struct SealedSecret {
  int v = SEALED_SECRET_VERSION;
  std::string server_pub;  // 64 digits
  std::string nonce;       // 24 digits
  std::string ct;          // ciphertext of the secret's text and the 16-byte tag
};

// Seals the secret's text to the phone's key with a fresh server key pair and nonce: X25519,
// HKDF-SHA256 (PAIR_HKDF_SALT, info "secret-wrap|" + code), AES-256-GCM with the phone key and
// the server key as associated data. Throws BadKeyExchangeError for an unusable phone key.
SealedSecret seal_secret_for_phone(const std::string& secret_hex, const std::string& code,
                                   const std::string& phone_pub_hex);

// The same with the server's private key and the nonce given: deterministic, for known answers.
SealedSecret seal_secret_with(const std::string& secret_hex, const std::string& code, const std::string& phone_pub_hex,
                              const std::vector<std::uint8_t>& server_private, const std::vector<std::uint8_t>& nonce);

}  // namespace quenderlin::security
