// The known answer was computed independently with Python's cryptography package.
#include "security/seal.hpp"

#include <openssl/evp.h>
#include <gtest/gtest.h>

#include "security/aead.hpp"
#include "security/kdf.hpp"
#include "security/random.hpp"
#include "security/transport.hpp"

namespace quenderlin::security {
namespace {

// These are 64 hex digits for the bytes 00 to 1f. The tests expect the digits themselves to be
// sealed as text, not the 32 bytes they stand for.
const std::string SECRET = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";

// Gives n consecutive byte values, wrapping past 255. counting(200, 12) is c8 to d3, the nonce
// that the known answer repeats in hex.
Bytes counting(std::uint8_t from, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + i);
  return b;
}

// A phone's one-time key pair, opened the way the phone opens the record.
struct Phone {
  // Owned by this object and freed in the destructor. It must start as null, because keygen then
  // allocates the key itself.
  EVP_PKEY* key = nullptr;
  Phone() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~Phone() { EVP_PKEY_free(key); }
  std::string pub_hex() const {
    Bytes pub(32);
    std::size_t len = 32;
    EVP_PKEY_get_raw_public_key(key, pub.data(), &len);
    return to_hex(pub);
  }
  // Repeats the phone's half of the exchange. X25519 on its private key and the server's public
  // key gives the shared bytes, HKDF turns them and the code into an AES key, and GCM opens the
  // record. A failed tag check comes back as nullopt, so a wrong code is an ordinary result here
  // and not an exception.
  std::optional<std::string> open(const SealedSecret& s, const std::string& code) const {
    const Bytes server_pub = decode_hex(s.server_pub);
    EVP_PKEY* peer = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, server_pub.data(), 32);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    Bytes shared(32);
    std::size_t len = 32;
    EVP_PKEY_derive_init(ctx);
    EVP_PKEY_derive_set_peer(ctx, peer);
    EVP_PKEY_derive(ctx, shared.data(), &len);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(peer);
    // The authenticated data is the phone's public key followed by the server's, 64 raw bytes in
    // all. GCM checks the order too, so swapping the two would make even the right code fail.
    Bytes aad = decode_hex(pub_hex());
    aad.insert(aad.end(), server_pub.begin(), server_pub.end());
    const Bytes ct = decode_hex(s.ct);
    // The code enters only through the HKDF info text, such as "secret-wrap|123456". Another code
    // therefore yields an unrelated 32-byte key, and the tag no longer matches.
    const auto plain = aes_gcm_open(hkdf_sha256(shared, PAIR_HKDF_SALT, "secret-wrap|" + code, 32), decode_hex(s.nonce),
                                    ct.data(), ct.size(), aad);
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
  }
};

TEST(Seal, KnownAnswer) {
  // Server private key 01..20, phone private key 21..40, nonce c8..d3, code "042317".
  const auto s = seal_secret_with(SECRET, "042317", "5860bff5ba4067b590c86ba4c7d7a101be086b7011e2f83ce8cb891646e05ad4",
                                  counting(1, 32), counting(200, 12));
  EXPECT_EQ(s.v, 3);
  EXPECT_EQ(s.server_pub, "07a37cbc142093c8b755dc1b10e86cb426374ad16aa853ed0bdfc0b2b86d1c7c");
  EXPECT_EQ(s.nonce, "c8c9cacbcccdcecfd0d1d2d3");
  EXPECT_EQ(s.ct,
            "662192793cadf6985489977cbabd40011ce8e9562433e5e30fa4296f755f8d4630b243f3a1c19cbede7a83e899f06cc5803f1687"
            "6b4e75e7f641b689593801b545976a613aefb29a24da78e09fa353e4");
}

// The sizes are in hex digits: 32 key bytes give 64, 12 nonce bytes give 24, and 64 bytes of
// secret text plus the 16-byte tag give 160.
TEST(Seal, PhoneOpensWithItsCodeOnly) {
  const Phone phone;
  const auto s = seal_secret_for_phone(SECRET, "123456", phone.pub_hex());
  EXPECT_EQ(s.server_pub.size(), 64u);
  EXPECT_EQ(s.nonce.size(), 24u);
  EXPECT_EQ(s.ct.size(), 160u);
  EXPECT_EQ(phone.open(s, "123456"), SECRET);
  EXPECT_EQ(phone.open(s, "123457"), std::nullopt);
}

// Same secret, code and phone, yet the server key and nonce must be fresh for each seal. The phone
// rebuilds the authenticated data from decoded bytes, so the second record opens only if the
// sealing side also ignored the letter case of the key it was given.
TEST(Seal, TwoSealsDifferAndUpperCaseKeyOpensTheSame) {
  const Phone phone;
  std::string upper = phone.pub_hex();
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto a = seal_secret_for_phone(SECRET, "000001", phone.pub_hex());
  const auto b = seal_secret_for_phone(SECRET, "000001", upper);
  EXPECT_NE(a.server_pub, b.server_pub);
  EXPECT_NE(a.nonce, b.nonce);
  EXPECT_NE(a.ct, b.ct);
  EXPECT_EQ(phone.open(b, "000001"), SECRET);
}

// The list covers 31 bytes, 33 bytes, an odd digit count, text that is not hex, and an empty key.
// The small-order point is well-formed hex of the right length, so checks on length and digits
// alone would let it through. Callers see one error type for every entry.
TEST(Seal, UnusablePhoneKeysFail) {
  const std::string good = Phone().pub_hex();
  const std::vector<std::string> bad = {
      good.substr(0, 62),
      good + "00",
      good.substr(0, 63),
      std::string(64, '0'),
      std::string(64, 'g'),
      "",
      // a point of small order other than zero
      "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
  };
  for (const auto& key : bad) EXPECT_THROW(seal_secret_for_phone(SECRET, "123456", key), BadKeyExchangeError) << key;
}

}  // namespace
}  // namespace quenderlin::security
