/*
 * Checks that read_json returns a discarded value for text that is nested too deeply, cut short or
 * empty. The limit counts objects and arrays together.
 */
#include "base/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quenderlin::base {
namespace {

std::string nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

TEST(JsonReader, NestingLimitAndWhatCounts) {
  struct Case {
    std::string text;
    bool read;
  };
  // The object is a level itself, so its array may have only MAX_JSON_NESTING - 1; brackets inside
  // a string add none, even after an escaped quote.
  const Case cases[] = {
      {nested(MAX_JSON_NESTING), true},
      {nested(MAX_JSON_NESTING + 1), false},
      {"{\"a\": " + nested(MAX_JSON_NESTING - 1) + ", \"b\": 2}", true},
      {"{\"a\": " + nested(MAX_JSON_NESTING) + ", \"b\": 2}", false},
      {"{\"s\": \"" + std::string(500, '[') + "\\\"{{{\"}", true},  // brackets inside a string
      {"{\"a\": 1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!read_json(c.text).is_discarded(), c.read) << c.text.substr(0, 80);
}

}  // namespace
}  // namespace quenderlin::base
