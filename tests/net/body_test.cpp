/*
 * Checks how a request body is read from its announced length. The length is judged first, and a
 * bad or too large one gives a refusal before the reader is called. Otherwise the reader is asked
 * for exactly that many bytes, and what it gives is turned into valid UTF-8. A result holds a
 * body, a refusal, or neither when the bytes did not come.
 */
#include "net/body.hpp"

#include <gtest/gtest.h>

namespace quenderlin::net {
namespace {

struct Source {
  std::string bytes;
  int calls = 0;
  ExactReader reader() {
    // The reader points back to its Source, which must outlive it. It starts from the first byte
    // on each call, so one Source serves several reads.
    return [this](std::size_t count) -> std::optional<std::string> {
      ++calls;
      if (count > bytes.size()) return std::nullopt;
      return bytes.substr(0, count);
    };
  }
};

TEST(ReadBody, RefusesBadLengthsWithoutReading) {
  struct Case {
    std::optional<std::string> length;
    int status;
    std::string body;
  };
  // 262145 is one over the limit. The 23-digit number does not fit in 64 bits, but must still
  // count as too large and not as malformed.
  const std::vector<Case> cases = {
      {"abc", 400, R"({"error": "bad content-length"})"},
      {"-1", 400, R"({"error": "bad content-length"})"},
      {"", 400, R"({"error": "bad content-length"})"},
      {"1.5", 400, R"({"error": "bad content-length"})"},
      {"262145", 413, R"({"error": "body too large"})"},
      {"99999999999999999999999", 413, R"({"error": "body too large"})"},
  };
  for (const auto& c : cases) {
    // There are more than enough bytes for 262145, so an early read would succeed; the call count
    // is what shows it.
    Source source{std::string(2000000, 'x')};
    const auto result = read_body(c.length, source.reader());
    EXPECT_FALSE(result.body.has_value()) << *c.length;
    ASSERT_TRUE(result.refusal.has_value()) << *c.length;
    EXPECT_EQ(result.refusal->status, c.status) << *c.length;
    EXPECT_EQ(result.refusal->body, c.body) << *c.length;
    EXPECT_EQ(source.calls, 0) << *c.length;
  }
}

TEST(ReadBody, ReadsAnnouncedBytes) {
  Source source{"hello world"};
  EXPECT_EQ(read_body(std::string("5"), source.reader()).body, "hello");
  EXPECT_EQ(read_body(std::string("+5"), source.reader()).body, "hello");
  // No length at all means an empty body, unlike an empty length, which is refused above.
  EXPECT_EQ(read_body(std::nullopt, source.reader()).body, "");
  EXPECT_EQ(read_body(std::string("0"), source.reader()).body, "");
  EXPECT_EQ(read_body(std::string("-0"), source.reader()).body, "");
  Source limit{std::string(262144, 'y')};
  EXPECT_EQ(read_body(std::string("262144"), limit.reader()).body->size(), 262144u);
}

TEST(ReadBody, ShortBodyGivesNeitherBodyNorAnswer) {
  Source source{"12345"};
  const auto result = read_body(std::string("10"), source.reader());
  EXPECT_FALSE(result.body.has_value());
  // With no refusal there is nothing to send back: the client stopped before its 10 bytes were
  // there.
  EXPECT_FALSE(result.refusal.has_value());
}

TEST(ReadBody, InvalidUtf8BecomesReplacementCharacter) {
  // The literal is split because "b" is a hex digit and would be taken into the escape before it.
  // The five bytes hold a lone FF and a three-byte character cut after two; each gives one
  // replacement character.
  Source source{
      "a\xFF"
      "b\xE2\x82"};
  EXPECT_EQ(read_body(std::string("5"), source.reader()).body,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quenderlin::net
