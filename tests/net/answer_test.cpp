/*
 * Checks how answers are put into bytes for the wire. The date is compared with known values, the
 * hand-written time answer with the one from the general JSON path, and the whole answer with its
 * expected head lines, blank line and body. The time is passed in, so the results do not depend on
 * the clock.
 */
#include "net/answer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "net/routes.hpp"

namespace quenderlin::net {
namespace {

// Known answers from Python's email.utils.formatdate(t, usegmt=True).
TEST(HttpDate, KnownAnswers) {
  // Covers the second before the epoch, a leap day in a century year, the last second of a year
  // and the last one with a four-digit year.
  const std::pair<std::time_t, const char*> cases[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},          {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},  {1700000000, "Tue, 14 Nov 2023 22:13:20 GMT"},
      {1767225599, "Wed, 31 Dec 2025 23:59:59 GMT"}, {253402300799, "Fri, 31 Dec 9999 23:59:59 GMT"},
  };
  for (const auto& [when, text] : cases) EXPECT_EQ(http_date(when), text) << when;
}

// The directly written time answer is the JSON writer's, for any clock reading.
TEST(TimeAnswer, SameBodyAsTheJsonWriter) {
  // The two ends of the 64-bit range have the most digits, and the lowest value cannot be negated
  // without overflow.
  for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{1'700'000'000'123}, std::int64_t{-5},
                                std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    const Answer direct = time_answer(ms);
    const Answer built = plain_answer(200, base::Json{{"server_ms", ms}});
    EXPECT_EQ(direct.status, built.status);
    EXPECT_EQ(direct.body, built.body) << ms;
    EXPECT_FALSE(direct.x_sig);
  }
}

TEST(FormatAnswer, HeadLinesInOrderThenTheBody) {
  const std::string plain = format_answer(Answer{404, "{}", std::nullopt}, 0);
  // Only the text up to the Server line and from the Date line on is compared, so the server's own
  // value is left open. Without a signature the blank line follows Content-Type directly.
  EXPECT_EQ(plain.substr(0, plain.find("Server: ")), "HTTP/1.0 404 Not Found\r\n");
  EXPECT_NE(plain.find("\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\nContent-Type: application/json\r\n\r\n{}"),
            std::string::npos);
  const std::string signed_answer = format_answer(Answer{200, "e", std::string("ab")}, 0);
  EXPECT_EQ(signed_answer.substr(0, 17), "HTTP/1.0 200 OK\r\n");
  EXPECT_NE(signed_answer.find("Content-Type: application/json\r\nX-Sig: ab\r\n\r\ne"), std::string::npos);
}

}  // namespace
}  // namespace quenderlin::net
