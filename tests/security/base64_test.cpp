#include "security/base64.hpp"

#include <gtest/gtest.h>

namespace quenderlin::security {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesWithPadding) {
  EXPECT_EQ(encode_base64(bytes("")), "");
  EXPECT_EQ(encode_base64(bytes("f")), "Zg==");
  EXPECT_EQ(encode_base64(bytes("fo")), "Zm8=");
  EXPECT_EQ(encode_base64(bytes("foo")), "Zm9v");
  EXPECT_EQ(encode_base64({0xFB, 0xFF}), "+/8=");
}

TEST(Base64, LenientDecodingTable) {
  struct Case {
    std::string text;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"Zm9v", "foo"},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Z g =\n=", "f"},
      {"Zg==Zm9v", "f"},      // ends at the completing padding
      {"Zg=", std::nullopt},  // the group is not complete
      {"Zg", std::nullopt},   // padding left out
      {"Z", std::nullopt},
      {"Zm9vZ", std::nullopt},
      {"=Zm9v", "foo"},   // "=" that completes nothing is skipped
      {"Zm=9v", "foo"},   // "=" with two characters in the group, then more characters
      {"Zh==", "f"},      // low bits of the last group are not examined
      {"Zm-9_v", "foo"},  // URL-safe characters are skipped, not translated
      {"", ""},
      {"!!!", ""},
  };
  for (const auto& c : cases) {
    const auto got = decode_base64_lenient(c.text);
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(std::string(got->begin(), got->end()), *c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace quenderlin::security
