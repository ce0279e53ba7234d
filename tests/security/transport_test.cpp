// Known answers computed independently with Python's hmac/hashlib and the cryptography package.
#include "security/transport.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "security/base64.hpp"
#include "security/random.hpp"

namespace quenderlin::security {
namespace {

// bytes 00 01 .. 1f
const std::string SECRET = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";
// The 32-byte key derived from SECRET, in hex. The envelope constants below open with it.
const std::string TRANSPORT_KEY = "bf3dcf186a5cab858516f04d080952f959935a222ff67e0898050ee67b145773";
// nonce 64 65 .. 6f; plaintext {"text": "h\u00e9llo"} in UTF-8
const std::string ENVELOPE_TEXT = "ZGVmZ2hpamtsbW5vuwUOoRIHCCChgS70XENv78BrRwIh6BZQcwaWP+qmA1yNng==";
const std::string ENVELOPE_EMPTY = "ZGVmZ2hpamtsbW5v2hoWbIcgyb0ReOeDiwPZig==";     // 28 bytes
// The tag is valid here, so decryption itself succeeds and the refusal has to come from the UTF-8
// check on the plaintext.
const std::string ENVELOPE_NOT_UTF8 = "ZGVmZ2hpamtsbW5vP9nGHDIAYqBBLshugnQToLtY";  // plaintext ff fe

std::vector<std::uint8_t> key() { return decode_hex(TRANSPORT_KEY); }

// The line breaks are part of the signed bytes, including the one inside the last field. The
// signature is expected as lower-case hex.
TEST(Sign, KnownAnswerOverMultiLineMessage) {
  EXPECT_EQ(sign(SECRET, "POST\n/type?x=1\n1700000000000\nn-1\nline one\nline two"),
            "5949757db05daeae17812bd0b459fb0f30c87b1fe397d192c18f5d8aad70b857");
}

// Builds " \t00 \t01" and so on, with a blank and a tab before every pair. Equal results show that
// the decoded bytes are the key material, not the text of the secret.
TEST(Sign, SecretInUpperCaseWithBlanksGivesTheSameKey) {
  std::string spaced;
  for (std::size_t i = 0; i < SECRET.size(); i += 2) spaced += " \t" + SECRET.substr(i, 2);
  for (auto& c : spaced) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(sign(spaced + "\r\n", "m"), sign(SECRET, "m"));
  EXPECT_EQ(to_hex(derive_transport_key(spaced)), TRANSPORT_KEY);
}

// One case each for a digit outside hex, an odd digit count, a blank that splits a pair, and a
// separator that is not a blank. Both functions report them with the same exception.
TEST(Sign, UndecodableSecretFails) {
  for (const std::string bad : {"0g", "abc", "a b", "00-11"}) {
    EXPECT_THROW(sign(bad, "m"), BadSecretError) << bad;
    EXPECT_THROW(derive_transport_key(bad), BadSecretError) << bad;
  }
}

TEST(TransportKey, KnownAnswer) { EXPECT_EQ(to_hex(derive_transport_key(SECRET)), TRANSPORT_KEY); }

// An empty plaintext is a valid result, which callers can tell from a failure because failures
// throw.
TEST(Envelope, KnownAnswersOpen) {
  EXPECT_EQ(decrypt_payload(key(), ENVELOPE_TEXT), "{\"text\": \"h\xC3\xA9llo\"}");
  EXPECT_EQ(decrypt_payload(key(), ENVELOPE_EMPTY), "");
}

// The nonce takes 12 bytes and the tag 16, and base64 rounds up to whole groups of three. This
// plaintext has 27 bytes, so 55 bytes make 19 groups and 76 characters.
TEST(Envelope, RoundTripHasFreshNonceAndPredictedLength) {
  const std::string plain = "{\"text\": \"line\\nbreak \xE2\x82\xAC\"}";
  const std::string a = encrypt_payload(key(), plain);
  const std::string b = encrypt_payload(key(), plain);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 4 * ((28 + plain.size() + 2) / 3));
  EXPECT_EQ(decrypt_payload(key(), a), plain);
  EXPECT_EQ(decrypt_payload(key(), encrypt_payload(key(), "")), "");
}

TEST(Envelope, LenientBase64Readings) {
  // Puts blanks or line breaks after every character, so groups are split at each possible place.
  std::string spread;
  for (std::size_t i = 0; i < ENVELOPE_TEXT.size(); ++i)
    spread += ENVELOPE_TEXT.substr(i, 1) + (i % 7 ? " " : "\r\n\t");
  EXPECT_EQ(decrypt_payload(key(), spread), decrypt_payload(key(), ENVELOPE_TEXT));
  // Text after the completing padding is ignored; stray "=" inside a group are skipped.
  EXPECT_NO_THROW(decrypt_payload(key(), ENVELOPE_TEXT + "garbage!!"));
  // Ten characters are two full groups and two digits of a third. A single "=" there is only half
  // of the padding that would end the data, so reading goes on.
  EXPECT_NO_THROW(decrypt_payload(key(), "=" + ENVELOPE_EMPTY.substr(0, 10) + "=" + ENVELOPE_EMPTY.substr(10)));
}

// All cases must raise BadEnvelopeError, whether the base64, the length, the tag or the UTF-8 is
// at fault, so a caller cannot tell these apart by type.
TEST(Envelope, EveryInvalidEnvelopeFailsTheSameWay) {
  // Encrypts again until the text holds a "+" or "/". Without one, the swap below would change
  // nothing and the envelope would still open.
  std::string url_safe = encrypt_payload(key(), "url-safe");
  while (url_safe.find_first_of("+/") == std::string::npos) url_safe = encrypt_payload(key(), "url-safe");
  for (auto& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;

  // One bit is flipped at the first and last byte of each part. With 46 bytes these are 0 and 11
  // in the nonce, 12 and 29 in the ciphertext, and 30 and 45 in the tag. GCM must notice each of
  // them.
  const auto raw = *decode_base64_lenient(ENVELOPE_TEXT);
  std::vector<std::string> flipped;
  for (const std::size_t at :
       {std::size_t{0}, std::size_t{11}, std::size_t{12}, raw.size() - 17, raw.size() - 16, raw.size() - 1}) {
    auto copy = raw;
    copy[at] ^= 0x01;
    flipped.push_back(encode_base64(copy));
  }
  // 27 random bytes are one short of a nonce plus a tag. The last entry puts a non-ASCII character
  // after complete padding: ASCII text there is ignored, but this must still be refused.
  std::vector<std::string> cases = {
      "",
      ENVELOPE_TEXT.substr(0, ENVELOPE_TEXT.size() - 2),  // padding left out (46 bytes)
      ENVELOPE_TEXT.substr(0, ENVELOPE_TEXT.size() - 3),  // ends inside a group
      url_safe,
      ENVELOPE_NOT_UTF8,
      encode_base64(random_bytes(27)),
      "\xC3\xA9" + ENVELOPE_EMPTY,  // a character outside ASCII
      ENVELOPE_EMPTY + "\xEF\xBF\xBD",
  };
  cases.insert(cases.end(), flipped.begin(), flipped.end());
  for (const auto& blob : cases) {
    EXPECT_THROW(decrypt_payload(key(), blob), BadEnvelopeError) << blob;
  }
}

// RFC 4231 test cases 1, 2 and 6: a short key, a key shorter than the message, and a key longer
// than a block, which is hashed first.
TEST(HmacKey, Rfc4231KnownAnswers) {
  struct Case {
    std::vector<std::uint8_t> key;
    std::string message;
    std::string mac;
  };
  // SHA-256 works on 64-byte blocks, so the 131-byte key is the one that takes the path where the
  // key is hashed first.
  const Case cases[] = {
      {std::vector<std::uint8_t>(20, 0x0b), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {{'J', 'e', 'f', 'e'},
       "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::vector<std::uint8_t>(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    const Sha256 mac = HmacSha256Key(c.key).mac(c.message);
    EXPECT_EQ(to_hex(std::vector<std::uint8_t>(mac.begin(), mac.end())), c.mac) << c.message;
  }
}

// The keys made ready once answer as the one-off functions do, from many threads at once, and
// every envelope gets a nonce of its own however many are drawn from one block.
TEST(SessionKeys, AgreeWithTheOneOffFunctionsAcrossThreads) {
  const SessionKeys keys(SECRET);
  EXPECT_EQ(keys.decrypt(ENVELOPE_TEXT), "{\"text\": \"h\xC3\xA9llo\"}");
  EXPECT_THROW(keys.decrypt(ENVELOPE_NOT_UTF8), BadEnvelopeError);
  std::vector<std::vector<std::string>> envelopes(4);
  std::vector<std::thread> threads;
  // The outer vector already has its four elements and is not resized, so each reference stays
  // valid. Every thread appends only to its own list, and the keys object is the one thing they
  // share.
  for (auto& mine : envelopes) {
    threads.emplace_back([&keys, &mine] {
      for (int i = 0; i < 200; ++i) {
        const std::string message = "resp\n1700000000000\nn-" + std::to_string(i);
        // Threads record a mismatch as text instead of asserting. The decode check further down
        // then fails on it: "bad signature" decodes to just 9 bytes, and "bad envelope" ends
        // inside a base64 group.
        if (keys.sign(message) != sign(SECRET, message)) mine.push_back("bad signature");
        mine.push_back(keys.encrypt(message));
        if (decrypt_payload(key(), mine.back()) != message) mine.push_back("bad envelope");
      }
    });
  }
  for (auto& t : threads) t.join();
  // The set drops duplicates, so 4 threads with 200 envelopes each must leave 800 entries. Any
  // nonce used twice under this key would lower the count.
  std::set<std::vector<std::uint8_t>> nonces;
  for (const auto& mine : envelopes) {
    for (const auto& envelope : mine) {
      const auto raw = decode_base64_lenient(envelope);
      ASSERT_TRUE(raw && raw->size() > GCM_NONCE_BYTES) << envelope;
      nonces.emplace(raw->begin(), raw->begin() + GCM_NONCE_BYTES);
    }
  }
  EXPECT_EQ(nonces.size(), 800u);
  EXPECT_THROW(SessionKeys("0g"), BadSecretError);
}

// A blank may stand before, between or after pairs but not inside one, so "0 a" fails. The
// no-break space does not count as a blank. Its literal is split in two because "\xA0" would
// otherwise take the following "11" as more hex digits.
TEST(HexReader, AcceptsBlanksBetweenPairsOnly) {
  EXPECT_EQ(decode_hex(" 0aFf\n10\t"), (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
  EXPECT_TRUE(decode_hex("").empty());
  for (const std::string bad : {"0", "0 a", "0x00", "zz",
                                "00\xC2\xA0"
                                "11"}) {
    EXPECT_THROW(decode_hex(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace quenderlin::security
