/*
 * Checks the discovery responder with direct calls and one real UDP round trip over loopback. The
 * direct tests cover which payloads count as a query, the reply and bind failure texts, and the
 * form of the local address. The round trip runs the responder on a thread of its own, learns its
 * port through a promise, and only then sends from a plain socket. Its one valid query goes last,
 * so the single reply it reads also shows that the datagrams before it did not stop the responder.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "net/discovery.hpp"

namespace quenderlin::net {
namespace {

TEST(Discovery, RequestMatchingTable) {
  struct Case {
    std::string payload;
    bool answered;
  };
  // White space at either end is ignored, ASCII and Unicode alike (U+0085, U+00A0, U+2028, U+2029,
  // U+3000). The case with the NUL gives its length, 19 letters plus 1, because a plain literal
  // would end at the NUL and match.
  const std::vector<Case> cases = {
      {"QUENDERLIN_DISCOVER", true},
      {"QUENDERLIN_DISCOVER\n", true},
      {" \t\r\nQUENDERLIN_DISCOVER \x0b\x0c", true},
      {"\x1c\x1fQUENDERLIN_DISCOVER\xC2\x85\xC2\xA0", true},
      {"\xE2\x80\xA8QUENDERLIN_DISCOVER\xE2\x80\xA9\xE3\x80\x80", true},
      {"quenderlin_discover", false},
      {"QUENDERLIN_DISCOVER please", false},
      {std::string("QUENDERLIN_DISCOVER\0", 20), false},
      {"QUENDERLIN_DISCOVER\xFF", false},          // not UTF-8
      {"QUENDERLIN_DISCOVER\xED\xA0\x80", false},  // an encoded surrogate is not UTF-8
      {"QUENDERLIN_DISCOVER\xE2\x80\x8B", false},  // zero width space is not white space
      {"QUENDERLIN_DISCOVE", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_discovery_request(c.payload), c.answered) << c.payload;
}

TEST(Discovery, ReplyAndBindFailureTexts) {
  EXPECT_EQ(discovery_reply("192.168.1.20", 8766, "b\xC3\xBCro"), "QUENDERLIN_SERVER:192.168.1.20:8766:b\xC3\xBCro");
  EXPECT_EQ(discovery_bind_failure_line(8767, "Address already in use"),
            "  [discovery] could not bind UDP 8767: Address already in use\n");
}

TEST(Discovery, LocalIpIsDottedQuad) {
  const std::string ip = get_local_ip();
  in_addr parsed{};
  EXPECT_EQ(inet_pton(AF_INET, ip.c_str(), &parsed), 1) << ip;
}

// One responder on a free loopback-reachable port, answering to the sender alone.
TEST(Discovery, AnswersTheSenderAndSurvivesBadDatagrams) {
  std::promise<int> bound;
  std::thread([&bound] {
    // Port 0 leaves the choice to the system; the callback passes the chosen number back, and the
    // wait on the future keeps the first send from running ahead of the bind.
    run_discovery_server_on(0, 9123, "host-1", [&bound](int p) { bound.set_value(p); });
  }).detach();
  const int port = bound.get_future().get();

  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const timeval guard{30, 0};  // keeps a broken responder from hanging the run; not a timing check
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  auto send = [&](std::string_view payload) {
    sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  };
  // A reply to one of these three would be read first below and fail the comparison.
  send("\xFF\xFE");
  send("hello");
  send(std::string(3000, 'x'));
  send("QUENDERLIN_DISCOVER\n");
  char buf[2048];
  sockaddr_in from{};
  socklen_t from_len = sizeof from;
  const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
  close(fd);
  // A timeout gives -1, which must stop the test before it is cast to a size.
  ASSERT_GT(n, 0);
  const std::string reply(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(reply, discovery_reply("127.0.0.1", 9123, "host-1"));  // where the query arrived
  EXPECT_EQ(ntohs(from.sin_port), port);
}

}  // namespace
}  // namespace quenderlin::net
