/*
 * Derives a chosen number of key bytes from input key material with OpenSSL's HKDF.
 */
#include "security/kdf.hpp"

#include <openssl/kdf.h>

#include <stdexcept>

#include "security/evp.hpp"

namespace quenderlin::security {
namespace {

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::vector<std::uint8_t> hkdf_sha256(const std::vector<std::uint8_t>& ikm, std::string_view salt,
                                      std::string_view info, std::size_t length) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  std::vector<std::uint8_t> out(length);
  std::size_t out_len = out.size();
  static const unsigned char empty = 0;
  // The data pointer of an empty vector may be null, so a static byte provides a valid address;
  // the length passed stays 0.
  const unsigned char* ikm_data = ikm.empty() ? &empty : ikm.data();
  // The chain stops at the first failure, and the digest, salt, key and info must be set before
  // the derive step. A length above 255 * 32 = 8160 bytes exceeds HKDF's limit and ends in the
  // throw.
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), bytes_of(salt), static_cast<int>(salt.size())) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), ikm_data, static_cast<int>(ikm.size())) <= 0 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), bytes_of(info), static_cast<int>(info.size())) <= 0 ||
      EVP_PKEY_derive(ctx.get(), out.data(), &out_len) <= 0 || out_len != length) {
    throw std::runtime_error("HKDF failed");
  }
  return out;
}

}  // namespace quenderlin::security
