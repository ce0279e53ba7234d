/*
 * Signs messages with HMAC-SHA256 and seals payloads with AES-GCM, both from one hexadecimal
 * secret. The decoded secret is the signing key itself, while the transport key is derived from it
 * through HKDF. The free functions set up their key on every call; SessionKeys prepares both once
 * and reuses them. Both routes share seal_envelope and open_envelope, so their envelopes have the
 * same layout.
 */
#include "security/transport.hpp"

#include <algorithm>

#include "base/utf8.hpp"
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
    // Callers thus see a malformed secret as its own kind of error, not as the general one of
    // decode_hex.
    throw BadSecretError();
  }
}

std::string hex_of(const Sha256& mac) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out(2 * mac.size(), '0');
  for (std::size_t i = 0; i < mac.size(); ++i) {
    out[2 * i] = DIGITS[mac[i] >> 4];
    out[2 * i + 1] = DIGITS[mac[i] & 0x0F];
  }
  return out;
}

// The nonce | ciphertext | tag in Base64; the nonce is the envelope's first bytes.
std::string seal_envelope(const AesGcmKey& key, Bytes envelope, std::string_view plaintext) {
  // Has to run before the insert: at this point the envelope holds the nonce alone, and afterwards
  // it would no longer serve as one.
  const Bytes sealed = key.seal(envelope, plaintext);
  envelope.insert(envelope.end(), sealed.begin(), sealed.end());
  return encode_base64(envelope);
}

std::string open_envelope(const AesGcmKey& key, const std::string& blob) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
  // the comparison.
  const bool ascii = std::all_of(blob.begin(), blob.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) throw BadEnvelopeError();
  const auto bytes = decode_base64_lenient(blob);
  // The shortest envelope is 12 + 16 = 28 bytes, an empty payload. Anything less would make the
  // slice below run past the end and the length subtraction wrap.
  if (!bytes || bytes->size() < GCM_NONCE_BYTES + GCM_TAG_BYTES) throw BadEnvelopeError();
  const Bytes nonce(bytes->begin(), bytes->begin() + GCM_NONCE_BYTES);
  const auto plain = key.open(nonce, bytes->data() + GCM_NONCE_BYTES, bytes->size() - GCM_NONCE_BYTES);
  if (!plain) throw BadEnvelopeError();
  std::string text(plain->begin(), plain->end());
  // Checked only after the tag has verified; plaintext that is not UTF-8 gets the same error as a
  // failed tag.
  if (!base::is_valid_utf8(text)) throw BadEnvelopeError();
  return text;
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
    // A missing partner counts as a bad digit, so an odd length throws, as does a blank inside a
    // pair. "2F" gives 2 * 16 + 15 = 47.
    const int lo = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    if (hi < 0 || lo < 0) throw std::invalid_argument("not hexadecimal");
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::string sign(const std::string& secret_hex, const std::string& message) {
  return hex_of(HmacSha256Key(secret_bytes(secret_hex)).mac(message));
}

std::vector<std::uint8_t> derive_transport_key(const std::string& secret_hex) {
  return hkdf_sha256(secret_bytes(secret_hex), TRANSPORT_HKDF_SALT, "", TRANSPORT_KEY_BYTES);
}

std::string encrypt_payload(const std::vector<std::uint8_t>& key, const std::string& plaintext) {
  // The nonce is drawn anew for each call, since GCM must not meet the same nonce twice under one
  // key.
  return seal_envelope(AesGcmKey(key), random_bytes(GCM_NONCE_BYTES), plaintext);
}

std::string decrypt_payload(const std::vector<std::uint8_t>& key, const std::string& blob) {
  return open_envelope(AesGcmKey(key), blob);
}

// Throws BadSecretError when the secret is not hexadecimal, so the later calls need not decode it
// again.
SessionKeys::SessionKeys(const std::string& secret_hex)
    : signing_(secret_bytes(secret_hex)), transport_(derive_transport_key(secret_hex)) {}

std::string SessionKeys::sign(std::string_view message) const { return hex_of(signing_.mac(message)); }

std::string SessionKeys::encrypt(std::string_view plaintext) const {
  // Nonces come from the pool, which hands out each drawn byte once and takes its own lock, so
  // concurrent calls get separate bytes.
  return seal_envelope(transport_, envelope_nonces_->take(GCM_NONCE_BYTES), plaintext);
}

std::string SessionKeys::decrypt(const std::string& blob) const { return open_envelope(transport_, blob); }

}  // namespace quenderlin::security
