/*
 * Computes SHA-256 digests and HMAC-SHA256 codes through OpenSSL. The key constructor fits the key
 * into one block and hashes it under two pads into two saved states. mac then continues from the
 * inner state over the message and from the outer state over the resulting digest. The saved
 * states are only read after construction, and each mac call has a work context of its own.
 */
#include "security/hmac.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "security/algorithms.hpp"

namespace quenderlin::security {
namespace {

constexpr std::size_t SHA256_BLOCK = 64;

struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

MdCtx padded_key_state(const std::array<std::uint8_t, SHA256_BLOCK>& block, std::uint8_t pad) {
  std::array<std::uint8_t, SHA256_BLOCK> padded{};
  for (std::size_t i = 0; i < SHA256_BLOCK; ++i) padded[i] = block[i] ^ pad;
  MdCtx ctx(EVP_MD_CTX_new());
  // The outcome is kept in ok instead of throwing at once, so the padded key is wiped on failure
  // too.
  const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), algorithms().sha256, nullptr) == 1 &&
                  EVP_DigestUpdate(ctx.get(), padded.data(), padded.size()) == 1;
  OPENSSL_cleanse(padded.data(), padded.size());
  if (!ok) throw std::runtime_error("HMAC set-up failed");
  return ctx;
}

// Goes on from a copy of `state` with the bytes; the digest.
Sha256 finish(EVP_MD_CTX* work, const EVP_MD_CTX* state, const void* bytes, std::size_t len) {
  Sha256 out{};
  unsigned int out_len = 0;
  // The copy replaces whatever work held, so one context serves both passes, and finalizing it
  // leaves state untouched.
  if (EVP_MD_CTX_copy_ex(work, state) != 1 || EVP_DigestUpdate(work, bytes, len) != 1 ||
      EVP_DigestFinal_ex(work, out.data(), &out_len) != 1 || out_len != out.size()) {
    throw std::runtime_error("HMAC failed");
  }
  return out;
}

}  // namespace

Sha256 sha256(std::string_view bytes) {
  Sha256 out{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, algorithms().sha256, nullptr) != 1 ||
      len != out.size()) {
    throw std::runtime_error("SHA-256 failed");
  }
  return out;
}

void HmacSha256Key::Release::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

HmacSha256Key::HmacSha256Key(const std::vector<std::uint8_t>& key) {
  // A key longer than a block is replaced by its digest; a shorter one is padded with zeros.
  std::array<std::uint8_t, SHA256_BLOCK> block{};
  // A key of exactly 64 bytes fills the block and is used as it is; one of 65 bytes becomes its
  // 32-byte digest followed by 32 zeros.
  if (key.size() > SHA256_BLOCK) {
    const Sha256 digest = sha256(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    std::copy(digest.begin(), digest.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  // 0x36 and 0x5c are the inner and outer pads of RFC 2104; swapping them would change every MAC.
  inner_.reset(padded_key_state(block, 0x36).release());
  outer_.reset(padded_key_state(block, 0x5c).release());
  OPENSSL_cleanse(block.data(), block.size());
}

Sha256 HmacSha256Key::mac(std::string_view message) const {
  MdCtx work(EVP_MD_CTX_new());
  if (!work) throw std::runtime_error("HMAC failed");
  Sha256 inner = finish(work.get(), inner_.get(), message.data(), message.size());
  return finish(work.get(), outer_.get(), inner.data(), inner.size());
}

}  // namespace quenderlin::security
