/*
 * Checks how the head of an HTTP request is found, parsed and refused. Bytes first go through
 * find_head_end or a HeadScanner, which report the end of the head or a refusal; the part up to
 * that end then goes to parse_request_head, which gives a request or a refusal of its own. The
 * tests feed the same heads whole and in pieces, because the outcome must not depend on how the
 * bytes arrive.
 */
#include "net/request_head.hpp"

#include <gtest/gtest.h>

namespace quenderlin::net {
namespace {

// The head's bytes at once, or in pieces of `piece` bytes as a slow peer sends them.
std::optional<int> refusal_of(const std::string& head, std::size_t piece = 0) {
  // The result is the refusal's status, -1 for a head that has not ended, or nothing when the head
  // is accepted.
  std::optional<Answer> refusal;
  std::optional<std::size_t> end;
  if (piece == 0) {
    end = find_head_end(head, refusal);
  } else {
    HeadScanner scanner;
    // The scanner is given everything received so far, not just the new piece. The loop has no
    // condition because the full length must be scanned once before it stops: 18 bytes in pieces
    // of 7 give 7, 14 and 18.
    for (std::size_t size = std::min(piece, head.size());; size = std::min(size + piece, head.size())) {
      end = scanner.scan(std::string_view(head).substr(0, size), refusal);
      if (end || refusal || size == head.size()) break;
    }
  }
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
  // Method names are case-sensitive, so "get" is as unknown as "BREW".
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
  for (const auto& c : cases) {
    // 0 stands for the whole head in one call.
    for (const std::size_t piece : {0, 1, 2, 7, 8192}) {
      EXPECT_EQ(refusal_of(c.head, piece), c.status) << c.head.substr(0, 40) << " in pieces of " << piece;
    }
  }
}

// The head ends at its first empty line however the bytes are cut, the body's first bytes after it.
TEST(RequestHead, EndFoundInPieces) {
  // The empty line in front of the request line does not end the head, and a bare \n ends a header
  // line as \r\n does. The head is 2 + 18 + 5 + 2 = 27 bytes; the empty line after "body" must not
  // be taken for its end.
  const std::string bytes = "\r\nPOST /x HTTP/1.1\r\nA: 1\n\r\nbody\r\n\r\n";
  const std::size_t head_end = bytes.find("body");
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
    HeadScanner scanner;
    std::optional<Answer> refusal;
    std::optional<std::size_t> end;
    // The bound allows one step past the end, which min then clips: pieces of 20 give 20 and then
    // 35, the full length, instead of 40.
    for (std::size_t size = piece; !end && size < bytes.size() + piece; size += piece) {
      end = scanner.scan(std::string_view(bytes).substr(0, std::min(size, bytes.size())), refusal);
    }
    EXPECT_EQ(end, head_end) << "pieces of " << piece;
    EXPECT_FALSE(refusal);
  }
}

TEST(RequestHead, HeadersAsTheHandlersSeeThem) {
  const std::string head =
      "POST /a?b=%41 HTTP/1.1\r\nx-ts: 1\r\nX-TS: 2\r\nContent-Length: 5\r\nContent-Length: 7\r\n"
      "Transfer-Encoding: chunked\r\nX-Nonce: caf\xE9\r\n\r\n";
  const auto parsed = parse_request_head(head);
  ASSERT_TRUE(parsed.request.has_value());
  EXPECT_EQ(parsed.request->method, "POST");
  EXPECT_EQ(parsed.request->target, "/a?b=%41");
  // Names match without regard to case, and the first of two equal headers wins. The same holds
  // for Content-Length below, which stays text.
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
