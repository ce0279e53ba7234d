/*
 * Checks how read_manifest sorts a manifest body into three outcomes: a filled record, an empty
 * optional when there is nothing to offer, and a ManifestError when the body is no usable JSON
 * object. The second argument is the version to beat, 1.3.0 throughout. The manifest_text checks
 * pin how single JSON values turn into text.
 */
#include "system/manifest.hpp"

#include <gtest/gtest.h>

namespace quenderlin::system {
namespace {

TEST(ReadManifest, TrimsMembersLowerCasesTheChecksumAndKeepsNotesAsJson) {
  const auto info = read_manifest(
      R"({"notes": {"en": ["Faster", 2]}, "version": " 1.4.0 ", "url": "\t https://example.test/a.exe\n",
          "sha256": "  ABCdef0123  ", "other": true})",
      "1.3.0");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, "1.4.0");
  EXPECT_EQ(info->url, "https://example.test/a.exe");
  EXPECT_EQ(info->sha256, "abcdef0123");
  EXPECT_EQ(info->notes, nlohmann::ordered_json::parse(R"({"en": ["Faster", 2]})"));
}

TEST(ReadManifest, MissingOrEmptyVersionOrUrlOrAnOlderVersionMeansNoRecord) {
  // These bodies are all well-formed objects, so the result is empty rather than an exception.
  // "1.3" loses to "1.3.0" because it is the shorter sequence.
  for (const char* body : {
           R"({"version": "1.4.0"})",
           R"({"url": "https://example.test/a.exe"})",
           R"({"version": "  ", "url": "https://example.test/a.exe"})",
           R"({"version": "1.4.0", "url": ""})",
           R"({"version": null, "url": "https://example.test/a.exe"})",
           R"({"version": "1.3", "url": "https://example.test/a.exe"})",
           R"({})",
       }) {
    EXPECT_FALSE(read_manifest(body, "1.3.0")) << body;
  }
}

TEST(ReadManifest, MembersOfOtherTypesBecomeText) {
  const auto info = read_manifest(R"({"version": 2, "url": ["a", 1], "sha256": 12345})", "1.3.0");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->version, "2");
  EXPECT_EQ(info->url, R"(["a",1])");
  EXPECT_EQ(info->sha256, "12345");
  EXPECT_TRUE(info->notes.is_null());

  EXPECT_EQ(manifest_text(nlohmann::ordered_json(1.5)), "1.5");
  EXPECT_EQ(manifest_text(nlohmann::ordered_json(true)), "true");
  EXPECT_EQ(manifest_text(nlohmann::ordered_json(-7)), "-7");
  EXPECT_EQ(manifest_text(nlohmann::ordered_json::parse(R"({"a": "é"})")), "{\"a\":\"\xc3\xa9\"}");
}

TEST(ReadManifest, RefusesBodiesThatAreNotAJsonObject) {
  // Brackets nested 100000 deep must end in an exception, not a stack overflow. The second body is
  // a complete object with version and url, so only its depth can get it refused.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string deep_notes = R"({"version": "2", "url": "u", "notes": )" + deep + "}";
  for (const std::string& body : {std::string(""), std::string("not json"), std::string("[1, 2]"),
                                  std::string("\"text\""), std::string("42"), std::string("null"),
                                  std::string("{\"version\": \"2\", \"url\": \"\xff\"}"),  // not UTF-8
                                  std::string("{\"version\": \"2\""), deep, deep_notes}) {
    EXPECT_THROW(read_manifest(body, "1.3.0"), ManifestError) << body.substr(0, 40);
  }
}

}  // namespace
}  // namespace quenderlin::system
