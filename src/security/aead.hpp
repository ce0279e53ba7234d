#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct evp_cipher_ctx_st;  // OpenSSL's EVP_CIPHER_CTX, kept out of this header

namespace quenderlin::security {

inline constexpr std::size_t GCM_NONCE_BYTES = 12;
inline constexpr std::size_t GCM_TAG_BYTES = 16;

using Bytes = std::vector<std::uint8_t>;

// An AES-256-GCM key whose schedule is computed once; each seal or open starts from a copy of it
// and sets only the nonce. Usable from many threads at once.
class AesGcmKey {
 public:
  // Throws std::invalid_argument unless the key has 32 bytes.
  explicit AesGcmKey(const Bytes& key);

  // The ciphertext followed by the 16-byte tag; the nonce has GCM_NONCE_BYTES.
  Bytes seal(const Bytes& nonce, std::string_view plaintext, const Bytes& aad = {}) const;

  // The plaintext of ciphertext-and-tag, or nothing when it does not authenticate.
  std::optional<Bytes> open(const Bytes& nonce, const std::uint8_t* sealed, std::size_t sealed_len,
                            const Bytes& aad = {}) const;

 private:
  struct Release {
    void operator()(evp_cipher_ctx_st* ctx) const;
  };
  using Keyed = std::unique_ptr<evp_cipher_ctx_st, Release>;

  Keyed encrypting_;
  Keyed decrypting_;
};

// AES-256-GCM with a 12-byte nonce: the ciphertext followed by the 16-byte tag.
Bytes aes_gcm_seal(const Bytes& key, const Bytes& nonce, std::string_view plaintext, const Bytes& aad = {});

// The plaintext of ciphertext-and-tag, or nothing when it does not authenticate.
std::optional<Bytes> aes_gcm_open(const Bytes& key, const Bytes& nonce, const std::uint8_t* sealed,
                                  std::size_t sealed_len, const Bytes& aad = {});

}  // namespace quenderlin::security
