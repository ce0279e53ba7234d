#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "security/aead.hpp"
#include "security/hmac.hpp"
#include "security/random.hpp"

namespace quenderlin::security {

// Shared with the phone application: the HKDF salt of the transport key (23 ASCII bytes).
inline constexpr const char* TRANSPORT_HKDF_SALT = "quenderlin-transport-v1";
inline constexpr std::size_t TRANSPORT_KEY_BYTES = 32;

class BadSecretError : public std::runtime_error {
 public:
  BadSecretError() : std::runtime_error("the shared secret is not hexadecimal") {}
};

// One error for every kind of invalid envelope, with no detail.
class BadEnvelopeError : public std::runtime_error {
 public:
  BadEnvelopeError() : std::runtime_error("bad ciphertext") {}
};

// Hexadecimal digit pairs in either case, ASCII white space between pairs skipped. Throws
// std::invalid_argument on any other character or a lone digit.
std::vector<std::uint8_t> decode_hex(const std::string& text);

// HMAC-SHA256 of message keyed with the secret's bytes, as 64 lower-case hexadecimal digits.
std::string sign(const std::string& secret_hex, const std::string& message);

// HKDF-SHA256 of the secret's bytes with TRANSPORT_HKDF_SALT and empty info: 32 bytes.
std::vector<std::uint8_t> derive_transport_key(const std::string& secret_hex);

// Base64 of a fresh 12-byte nonce, the AES-256-GCM ciphertext and its 16-byte tag.
std::string encrypt_payload(const std::vector<std::uint8_t>& key, const std::string& plaintext);

// The plaintext of an envelope; throws BadEnvelopeError for any invalid envelope.
std::string decrypt_payload(const std::vector<std::uint8_t>& key, const std::string& blob);

// The keys of one secret made ready once, for the requests of a whole run: the same answers as
// sign, encrypt_payload and decrypt_payload with the secret and its transport key, without
// decoding the secret or setting up a key for every call. Usable from many threads at once.
class SessionKeys {
 public:
  // Throws BadSecretError when the secret is not hexadecimal.
  explicit SessionKeys(const std::string& secret_hex);

  std::string sign(std::string_view message) const;
  std::string encrypt(std::string_view plaintext) const;
  std::string decrypt(const std::string& blob) const;

 private:
  HmacSha256Key signing_;
  AesGcmKey transport_;
  std::unique_ptr<RandomPool> envelope_nonces_ = std::make_unique<RandomPool>();
};

}  // namespace quenderlin::security
