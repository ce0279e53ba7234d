#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenderlin::security {

struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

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
  MdCtx inner_;  // SHA-256 after the key XOR ipad; never updated, only copied
  MdCtx outer_;  // SHA-256 after the key XOR opad
};

}  // namespace quenderlin::security
