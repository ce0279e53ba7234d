#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX, kept out of this header

namespace quenderlin::security {

inline constexpr std::size_t SHA256_BYTES = 32;
using Sha256 = std::array<std::uint8_t, SHA256_BYTES>;

// SHA-256 of the bytes, with the digest fetched once.
Sha256 sha256(std::string_view bytes);

// An HMAC-SHA256 key (RFC 2104) made ready once: the inner and outer padded keys are hashed when
// it is built, and each MAC goes on from copies of those two states. Usable from many threads at
// once.
class HmacSha256Key {
 public:
  explicit HmacSha256Key(const std::vector<std::uint8_t>& key);

  Sha256 mac(std::string_view message) const;

 private:
  struct Release {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  using State = std::unique_ptr<evp_md_ctx_st, Release>;

  State inner_;  // SHA-256 after the key XOR ipad; never updated, only copied
  State outer_;  // SHA-256 after the key XOR opad
};

}  // namespace quenderlin::security
