/*
 * Pins the exact text to_json writes: a space after colons and commas, keys in insertion order,
 * and pure ASCII output.
 */
#include "base/json_writer.hpp"

#include <gtest/gtest.h>

namespace quenderlin::base {
namespace {

TEST(JsonWriter, HouseStyle) {
  struct Case {
    Json value;
    std::string want;
  };
  const std::vector<Case> cases = {
      {Json{{"b", 1}, {"a", true}}, R"({"b": 1, "a": true})"},
      {Json::array({1, "x", nullptr}), R"([1, "x", null])"},
      {Json{{"s", "caf\xC3\xA9"}}, R"({"s": "caf\u00e9"})"},
      {Json{{"s", "\xF0\x9F\x98\x80"}}, R"({"s": "\ud83d\ude00"})"},
      {Json{{"s", "\xE6\xBC\xA2"}}, R"({"s": "\u6f22"})"},
      {Json{{"s", "a\"b\\c\n\t\x01"}}, R"({"s": "a\"b\\c\n\t\u0001"})"},
      {Json{{"s", "bad\xFF"}}, R"({"s": "bad\ufffd"})"},
      {Json{{"nested", Json{{"k", Json::array()}}}, {"e", Json::object()}}, R"({"nested": {"k": []}, "e": {}})"},
      {Json{{"n", -5}, {"f", 1.5}}, R"({"n": -5, "f": 1.5})"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_json(c.value), c.want);
}

TEST(JsonWriter, SecretDocumentIsSeventyEightBytes) {
  // The 64 characters plus 14 of braces, quotes, name, colon and space make 78.
  const std::string secret(64, 'a');
  const auto text = to_json(Json{{"secret", secret}});
  EXPECT_EQ(text.size(), 78u);
  EXPECT_EQ(text, "{\"secret\": \"" + secret + "\"}");
}

TEST(JsonWriter, NestingAsDeepAsTheParserTakesIsWrittenWithoutRecursion) {
  // Deep enough to overflow a thread's stack one call per level; a body of a megabyte allows it.
  constexpr int depth = 200000;
  std::string text;
  // A pass adds an array and an object, so the text is 400000 levels deep.
  for (int i = 0; i < depth; ++i) text += "[{\"k\": ";
  text += "1";
  for (int i = 0; i < depth; ++i) text += "}]";
  EXPECT_EQ(to_json(Json::parse(text)), text);
}

}  // namespace
}  // namespace quenderlin::base
