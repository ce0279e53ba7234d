#include "net/request_head.hpp"

#include <gtest/gtest.h>

namespace quenderlin::net {
namespace {

std::optional<int> refusal_of(const std::string& head) {
  std::optional<Answer> refusal;
  const auto end = find_head_end(head, refusal);
  if (refusal) return refusal->status;
  if (!end) return -1;  // incomplete
  const auto parsed = parse_request_head(std::string_view(head).substr(0, *end));
  if (parsed.refusal) return parsed.refusal->status;
  return std::nullopt;
}

TEST(RequestHead, FrameworkRefusals) {
  struct Case {
    std::string head;
    std::optional<int> status;
  };
  const std::vector<Case> cases = {
      {"GET /time HTTP/1.1\r\nHost: x\r\n\r\n", std::nullopt},
      {"POST /x HTTP/1.0\r\n\r\n", std::nullopt},
      {"OPTIONS * HTTP/1.1\r\n\r\n", std::nullopt},
      {"HEAD / HTTP/1.1\r\n\r\n", 501},
      {"get / HTTP/1.1\r\n\r\n", 501},
      {"BREW / HTTP/1.1\r\n\r\n", 501},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET / HTTP/3.1\r\n\r\n", 505},
      {"GET / HTTP/10.0\r\n\r\n", 505},
      {"GET / HTTP/1.1 extra\r\n\r\n", 400},
      {"nonsense\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"GET /" + std::string(9000, 'a'), 414},  // refused before the line is complete
      {"GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"GET / HTTP/1.1\r\n" +
           [] {
             std::string h;
             for (int i = 0; i < 101; ++i) h += "X-" + std::to_string(i) + ": 1\r\n";
             return h;
           }() +
           "\r\n",
       431},
      {"GET / HTTP/1.1\r\nHost: x\r\n", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.head), c.status) << c.head.substr(0, 40);
}

TEST(RequestHead, HeadersAsTheHandlersSeeThem) {
  const std::string head =
      "POST /a?b=%41 HTTP/1.1\r\nx-ts: 1\r\nX-TS: 2\r\nContent-Length: 5\r\nContent-Length: 7\r\n"
      "Transfer-Encoding: chunked\r\nX-Nonce: caf\xE9\r\n\r\n";
  const auto parsed = parse_request_head(head);
  ASSERT_TRUE(parsed.request.has_value());
  EXPECT_EQ(parsed.request->method, "POST");
  EXPECT_EQ(parsed.request->target, "/a?b=%41");
  EXPECT_EQ(parsed.request->header("X-Ts"), "1");
  EXPECT_EQ(parsed.request->header("x-nonce"), "caf\xC3\xA9");  // ISO-8859-1 taken as text
  EXPECT_EQ(parsed.request->header("X-Sig"), "");
  EXPECT_EQ(parsed.content_length, "5");
}

TEST(RequestHead, BadContentLengthIsLeftToTheBodyReader) {
  const auto parsed = parse_request_head("GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n");
  ASSERT_TRUE(parsed.request.has_value());
  EXPECT_EQ(parsed.content_length, "abc");
}

}  // namespace
}  // namespace quenderlin::net
