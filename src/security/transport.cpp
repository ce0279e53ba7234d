#include "security/transport.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "base/utf8.hpp"
#include "security/aead.hpp"
#include "security/base64.hpp"
#include "security/kdf.hpp"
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
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &mac_len) == nullptr) {
    throw std::runtime_error("HMAC failed");
  }
  return to_hex(std::vector<std::uint8_t>(mac, mac + mac_len));
}

std::vector<std::uint8_t> derive_transport_key(const std::string& secret_hex) {
  return hkdf_sha256(secret_bytes(secret_hex), TRANSPORT_HKDF_SALT, "", TRANSPORT_KEY_BYTES);
}

std::string encrypt_payload(const std::vector<std::uint8_t>& key, const std::string& plaintext) {
  Bytes envelope = random_bytes(GCM_NONCE_BYTES);
  const Bytes sealed = aes_gcm_seal(key, envelope, plaintext);
  envelope.insert(envelope.end(), sealed.begin(), sealed.end());
  return encode_base64(envelope);
}

std::string decrypt_payload(const std::vector<std::uint8_t>& key, const std::string& blob) {
  const bool ascii = std::all_of(blob.begin(), blob.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) throw BadEnvelopeError();
  const auto bytes = decode_base64_lenient(blob);
  if (!bytes || bytes->size() < GCM_NONCE_BYTES + GCM_TAG_BYTES) throw BadEnvelopeError();
  const Bytes nonce(bytes->begin(), bytes->begin() + GCM_NONCE_BYTES);
  const auto plain = aes_gcm_open(key, nonce, bytes->data() + GCM_NONCE_BYTES, bytes->size() - GCM_NONCE_BYTES);
  if (!plain) throw BadEnvelopeError();
  std::string text(plain->begin(), plain->end());
  if (!base::is_valid_utf8(text)) throw BadEnvelopeError();
  return text;
}

}  // namespace quenderlin::security
