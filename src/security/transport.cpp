#include "security/transport.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <cstring>
#include <memory>

#include "security/random.hpp"

namespace quenderlin::security {
namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::uint8_t> secret_bytes(const std::string& secret_hex) {
  try {
    return decode_hex(secret_hex);
  } catch (const std::invalid_argument&) {
    throw BadSecretError();
  }
}

}  // namespace

std::vector<std::uint8_t> decode_hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size();) {
    if (is_blank(text[i])) {
      ++i;
      continue;
    }
    const int hi = hex_value(text[i]);
    const int lo = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    if (hi < 0 || lo < 0) throw std::invalid_argument("not hexadecimal");
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::string sign(const std::string& secret_hex, const std::string& message) {
  const auto key = secret_bytes(secret_hex);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_len = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
           message.size(), mac, &mac_len) == nullptr) {
    throw std::runtime_error("HMAC failed");
  }
  return to_hex(std::vector<std::uint8_t>(mac, mac + mac_len));
}

std::vector<std::uint8_t> derive_transport_key(const std::string& secret_hex) {
  const auto ikm = secret_bytes(secret_hex);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                   EVP_PKEY_CTX_free);
  std::vector<std::uint8_t> key(32);
  std::size_t len = key.size();
  const auto* salt = reinterpret_cast<const unsigned char*>(TRANSPORT_HKDF_SALT);
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, static_cast<int>(std::strlen(TRANSPORT_HKDF_SALT))) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), ikm.data(), static_cast<int>(ikm.size())) <= 0 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(""), 0) <= 0 ||
      EVP_PKEY_derive(ctx.get(), key.data(), &len) <= 0) {
    throw std::runtime_error("HKDF failed");
  }
  return key;
}

std::string encrypt_payload(const std::vector<std::uint8_t>&, const std::string&) {
  throw std::runtime_error("not yet available");
}

std::string decrypt_payload(const std::vector<std::uint8_t>&, const std::string&) { throw BadEnvelopeError(); }

}  // namespace quenderlin::security
