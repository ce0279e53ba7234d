/*
 * Encrypts and decrypts with AES-256-GCM through OpenSSL. The constructor keys one context for
 * each direction; seal and open copy the matching one, set the nonce, feed the additional data and
 * then the text, and finish with the tag. The keyed contexts are only read after construction, so
 * concurrent calls change nothing they share. A failed seal throws, while open returns nothing for
 * input that does not authenticate. The free functions build a key for a single use.
 */
#include "security/aead.hpp"

#include <stdexcept>

#include "security/algorithms.hpp"
#include "security/evp.hpp"

namespace quenderlin::security {
namespace {

CipherCtx make_keyed(const Bytes& key, bool encrypt) {
  if (key.size() != 32) throw std::invalid_argument("AES-256-GCM key size");
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  const auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  // The nonce argument stays null: this call fixes the cipher and key, and start adds the nonce
  // for each message.
  if (!ctx || init(ctx.get(), algorithms().aes_256_gcm, nullptr, key.data(), nullptr) != 1) {
    throw std::runtime_error("AES-GCM set-up failed");
  }
  return ctx;
}

// A copy of a keyed context with the nonce set (12 bytes, GCM's default nonce length, so the
// length needs no setting).
CipherCtx start(const EVP_CIPHER_CTX* keyed, const Bytes& nonce, bool encrypt) {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  const auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  // The null cipher and key arguments keep those of the copied context, so the key schedule is not
  // computed again.
  if (!ctx || EVP_CIPHER_CTX_copy(ctx.get(), keyed) != 1 ||
      init(ctx.get(), nullptr, nullptr, nullptr, nonce.data()) != 1) {
    throw std::runtime_error("AES-GCM set-up failed");
  }
  return ctx;
}

}  // namespace

void AesGcmKey::Release::operator()(evp_cipher_ctx_st* ctx) const { EVP_CIPHER_CTX_free(ctx); }

// release() passes each context from the CipherCtx handle to the class's own handle type. If the
// second set-up throws, encrypting_ already owns its context and frees it.
AesGcmKey::AesGcmKey(const Bytes& key)
    : encrypting_(make_keyed(key, true).release()), decrypting_(make_keyed(key, false).release()) {}

Bytes AesGcmKey::seal(const Bytes& nonce, std::string_view plaintext, const Bytes& aad) const {
  if (nonce.size() != GCM_NONCE_BYTES) throw std::invalid_argument("AES-256-GCM nonce size");
  CipherCtx ctx = start(encrypting_.get(), nonce, true);
  // The tag goes right behind the ciphertext, which is as long as the plaintext: 5 bytes of text
  // give 21 bytes, with the tag at offset 5.
  Bytes out(plaintext.size() + GCM_TAG_BYTES);
  int len = 0;
  // A null output pointer marks the bytes as additional data, authenticated but not encrypted. GCM
  // needs them before the text.
  if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1) {
    throw std::runtime_error("AES-GCM failed");
  }
  int written = 0;
  if (!plaintext.empty()) {
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &len, reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1) {
      throw std::runtime_error("AES-GCM failed");
    }
    written = len;
  }
  // The tag can be read only after the final step has completed it.
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, GCM_TAG_BYTES, out.data() + plaintext.size()) != 1) {
    throw std::runtime_error("AES-GCM failed");
  }
  return out;
}

std::optional<Bytes> AesGcmKey::open(const Bytes& nonce, const std::uint8_t* sealed, std::size_t sealed_len,
                                     const Bytes& aad) const {
  // Must precede the subtraction, which would wrap around for fewer than 16 bytes. Exactly 16
  // bytes is a valid input: the tag of an empty plaintext.
  if (sealed_len < GCM_TAG_BYTES || nonce.size() != GCM_NONCE_BYTES) return std::nullopt;
  const std::size_t ct_len = sealed_len - GCM_TAG_BYTES;
  CipherCtx ctx = start(decrypting_.get(), nonce, false);
  Bytes out(ct_len);
  int len = 0;
  if (!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1) {
    return std::nullopt;
  }
  int written = 0;
  if (ct_len > 0) {
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &len, sealed, static_cast<int>(ct_len)) != 1) return std::nullopt;
    written = len;
  }
  // Copied because the control call takes a pointer to non-const data.
  Bytes tag(sealed + ct_len, sealed + sealed_len);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, GCM_TAG_BYTES, tag.data()) != 1) return std::nullopt;
  unsigned char scratch[16];
  // The tag is checked here, so the bytes in out must not leave the function before this succeeds.
  // out is normally full by now, and scratch then gives the call a valid output address.
  if (EVP_DecryptFinal_ex(ctx.get(), written < static_cast<int>(out.size()) ? out.data() + written : scratch, &len) !=
      1) {
    return std::nullopt;
  }
  return out;
}

Bytes aes_gcm_seal(const Bytes& key, const Bytes& nonce, std::string_view plaintext, const Bytes& aad) {
  return AesGcmKey(key).seal(nonce, plaintext, aad);
}

std::optional<Bytes> aes_gcm_open(const Bytes& key, const Bytes& nonce, const std::uint8_t* sealed,
                                  std::size_t sealed_len, const Bytes& aad) {
  // A wrong nonce size throws here, whereas AesGcmKey::open returns nothing for it.
  if (key.size() != 32 || nonce.size() != GCM_NONCE_BYTES) throw std::invalid_argument("AES-256-GCM key or nonce size");
  return AesGcmKey(key).open(nonce, sealed, sealed_len, aad);
}

}  // namespace quenderlin::security
