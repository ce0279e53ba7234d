/*
 * Wraps the shared secret so that a phone needs both its private key and the pairing code to open
 * it. The server's key is agreed with the phone's, HKDF mixes the result with the code into an AES
 * key, and both public keys are bound to the ciphertext. A phone key that cannot be decoded or
 * agreed with ends in BadKeyExchangeError.
 */
#include "security/seal.hpp"

#include <algorithm>

#include "security/aead.hpp"
#include "security/evp.hpp"
#include "security/kdf.hpp"
#include "security/random.hpp"
#include "security/transport.hpp"

namespace quenderlin::security {
namespace {

constexpr std::size_t X25519_BYTES = 32;
constexpr const char* WRAP_INFO_PREFIX = "secret-wrap|";

Bytes phone_key_bytes(const std::string& phone_pub_hex) {
  Bytes key;
  try {
    key = decode_hex(phone_pub_hex);
  } catch (const std::invalid_argument&) {
    throw BadKeyExchangeError();
  }
  // Measured after decoding, because decode_hex skips blanks between pairs: 64 digits give the 32
  // bytes wanted.
  if (key.size() != X25519_BYTES) throw BadKeyExchangeError();
  return key;
}

Pkey make_server_key(const Bytes& server_private) {
  // An empty private key asks for a fresh pair; otherwise the given bytes are used, which makes
  // the result repeatable.
  if (server_private.empty()) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr));
    EVP_PKEY* made = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &made) <= 0) {
      throw std::runtime_error("X25519 key generation failed");
    }
    return Pkey(made);
  }
  Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, server_private.data(), server_private.size()));
  if (!key) throw std::invalid_argument("X25519 private key");
  return key;
}

Bytes raw_public(const Pkey& key) {
  Bytes pub(X25519_BYTES);
  // Goes in as the room in the buffer and comes back as the bytes written, hence the second check
  // below.
  std::size_t len = pub.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &len) <= 0 || len != X25519_BYTES) {
    throw std::runtime_error("X25519 public key");
  }
  return pub;
}

// X25519 agreement; OpenSSL refuses an all-zero result (a phone key of small order).
Bytes agree(const Pkey& server, const Bytes& phone_pub) {
  Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, phone_pub.data(), phone_pub.size()));
  if (!peer) throw BadKeyExchangeError();
  PkeyCtx ctx(EVP_PKEY_CTX_new(server.get(), nullptr));
  Bytes shared(X25519_BYTES);
  std::size_t len = shared.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) <= 0 ||
      EVP_PKEY_derive(ctx.get(), shared.data(), &len) <= 0 || len != X25519_BYTES) {
    throw BadKeyExchangeError();
  }
  return shared;
}

}  // namespace

SealedSecret seal_secret_with(const std::string& secret_hex, const std::string& code, const std::string& phone_pub_hex,
                              const Bytes& server_private, const Bytes& nonce) {
  const Bytes phone_pub = phone_key_bytes(phone_pub_hex);
  const Pkey server = make_server_key(server_private);
  const Bytes server_pub = raw_public(server);
  // The code is part of the HKDF info, so a wrong code leads to another key and the GCM tag does
  // not verify.
  const Bytes wrap_key = hkdf_sha256(agree(server, phone_pub), PAIR_HKDF_SALT, WRAP_INFO_PREFIX + code, 32);
  // 64 bytes, the phone's key first and the server's second. The opening side must build the same
  // order or the tag check fails.
  Bytes aad(2 * X25519_BYTES);
  std::copy(phone_pub.begin(), phone_pub.end(), aad.begin());
  std::copy(server_pub.begin(), server_pub.end(), aad.begin() + X25519_BYTES);
  // The secret is sealed as text, not decoded: 64 digits become 64 bytes of ciphertext plus the
  // 16-byte tag, 160 digits in ct.
  const Bytes ct = aes_gcm_seal(wrap_key, nonce, secret_hex, aad);
  return SealedSecret{SEALED_SECRET_VERSION, to_hex(server_pub), to_hex(nonce), to_hex(ct)};
}

SealedSecret seal_secret_for_phone(const std::string& secret_hex, const std::string& code,
                                   const std::string& phone_pub_hex) {
  return seal_secret_with(secret_hex, code, phone_pub_hex, {}, random_bytes(GCM_NONCE_BYTES));
}

}  // namespace quenderlin::security
