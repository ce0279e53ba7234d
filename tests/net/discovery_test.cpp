/*
 * Checks how a discovery reply is sized and addressed, how often replies may go out, and in which
 * order the LAN addresses are listed. The functions are called directly, without sockets. The
 * limiters take their clock as a callable, so the tests move a shared number by hand and count the
 * takes that succeed, with no waiting. ReplyBucket is tested as one allowance, ReplyBudget as an
 * allowance per sender under a common total.
 */
#include "net/discovery.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quenderlin::net {
namespace {

TEST(DiscoveryReply, NoLargerThanTheQueryAllows) {
  const std::string fixed = "QUENDERLIN_SERVER:192.168.100.200:65535:";  // 40 bytes: the longest
  // The expected names follow from the larger of the query size and 64 bytes, less the 40 fixed
  // ones: 64 - 40 = 24 for a 19-byte query, 80 - 40 = 40, and 104 - 40 = 64.
  const struct {
    const char* name;
    std::string hostname;
    std::size_t query_size;
    std::string expected_name;
  } cases[] = {
      {"a name within the room of every query", std::string(24, 'h'), 19, std::string(24, 'h')},
      {"a longer name is cut for a bare query", std::string(64, 'h'), 19, std::string(24, 'h')},
      {"a padded query brings the room", std::string(64, 'h'), 104, std::string(64, 'h')},
      {"a query of 80 bytes, room for 40", std::string(64, 'h'), 80, std::string(40, 'h')},
      // Never into a character: 23 bytes then a 3-byte character that would end at byte 26.
      {"cut at a character boundary", std::string(23, 'h') + "\xE2\x9C\x93" + "x", 19, std::string(23, 'h')},
      {"an empty name", "", 19, ""},
  };
  for (const auto& c : cases) {
    const std::string reply = discovery_reply_for("192.168.100.200", 65535, c.hostname, c.query_size);
    EXPECT_EQ(reply, fixed + c.expected_name) << c.name;
    EXPECT_LE(reply.size(), std::max(c.query_size, DISCOVERY_REPLY_ROOM)) << c.name;
  }
}

TEST(DiscoveryReply, AnswersWithTheArrivalAddressElseGetLocalIp) {
  EXPECT_EQ(answer_datagram("QUENDERLIN_DISCOVER\n", std::string("192.168.77.1"), 8765, "pc"),
            "QUENDERLIN_SERVER:192.168.77.1:8765:pc");
  EXPECT_EQ(answer_datagram("QUENDERLIN_DISCOVER", std::nullopt, 8765, "pc"),
            "QUENDERLIN_SERVER:" + get_local_ip() + ":8765:pc");
  EXPECT_EQ(answer_datagram("hello", std::string("192.168.77.1"), 8765, "pc"), std::nullopt);
}

TEST(ReplyBucket, BurstThenTheRate) {
  // 100.0 and 0.125 are exact in binary, so stepping the clock back and forth returns to precisely
  // the same time.
  auto now = std::make_shared<double>(100.0);
  ReplyBucket bucket([now] { return *now; }, 50.0, 50.0);
  int given = 0;
  for (int i = 0; i < 200; ++i) given += bucket.take();
  EXPECT_EQ(given, 50);
  *now += 0.125;  // 6.25 more
  given = 0;
  for (int i = 0; i < 200; ++i) given += bucket.take();
  EXPECT_EQ(given, 6);
  *now += 3600;  // an idle hour fills it to the burst, not beyond
  given = 0;
  for (int i = 0; i < 200; ++i) given += bucket.take();
  EXPECT_EQ(given, 50);
  *now -= 10;  // a clock stepping back gives nothing
  // Had the step back become the new starting point, the step forward would earn 10 * 50 = 500
  // replies, capped at 50, and the second check would succeed.
  EXPECT_FALSE(bucket.take());
  *now += 10.0;  // back where it stood: still nothing
  EXPECT_FALSE(bucket.take());
  *now += 0.125;
  EXPECT_TRUE(bucket.take());
}

TEST(ReplyBudget, AFloodFromOneSenderLeavesTheOthersAnswered) {
  auto now = std::make_shared<double>(100.0);
  ReplyBudget budget([now] { return *now; });
  constexpr std::uint32_t FLOODER = 0x0A000002, PHONE = 0x0A000003;
  int flood = 0, phone = 0, asked = 0;
  // The loop includes tick 100, so the last queries come a full second after the first, long
  // enough to earn a whole second's refill on top of the burst. In each tick the flooder goes
  // first, so the phone is answered only if its share is kept apart.
  for (int tick = 0; tick <= 100; ++tick) {  // a second: 200 queries from one sender every 10 ms
    for (int i = 0; i < 200; ++i) flood += budget.take(FLOODER);
    if (tick % 20 == 0) phone += budget.take(PHONE), ++asked;  // a phone asking six times
    *now += 0.01;
  }
  EXPECT_EQ(flood, static_cast<int>(DISCOVERY_SOURCE_REPLY_BURST + DISCOVERY_SOURCE_REPLIES_PER_SECOND));
  EXPECT_EQ(phone, asked);
}

TEST(ReplyBudget, ManySendersMeetTheTotalAndABusyTableStartsAfresh) {
  auto now = std::make_shared<double>(100.0);
  ReplyBudget budget([now] { return *now; });
  int given = 0;
  // Each sender asks once, so no sender's own share runs out and the total alone sets the count.
  // Three times the table's size makes it overflow on the way.
  for (std::uint32_t sender = 1; sender <= 3 * DISCOVERY_SOURCES_KEPT; ++sender) given += budget.take(sender);
  EXPECT_EQ(given, static_cast<int>(DISCOVERY_REPLY_BURST));
  *now += 1.0;  // the total refills; senders already known still have their burst
  given = 0;
  for (std::uint32_t sender = 1; sender <= 300; ++sender) given += budget.take(sender);
  EXPECT_EQ(given, static_cast<int>(DISCOVERY_REPLIES_PER_SECOND));
}

TEST(LanAddresses, GetLocalIpFirstThenTheOthersWithoutLoopbackOrRepeats) {
  const struct {
    const char* name;
    std::string first;
    std::vector<std::string> interfaces;
    std::vector<std::string> expected;
  } cases[] = {
      {"LAN and tunnel", "10.8.0.2", {"192.168.77.1", "10.8.0.2"}, {"10.8.0.2", "192.168.77.1"}},
      {"no route outward", "127.0.0.1", {"192.168.77.1"}, {"192.168.77.1"}},
      {"nothing but loopback", "127.0.0.1", {"127.0.0.1"}, {"127.0.0.1"}},
      {"one address", "192.168.1.20", {"192.168.1.20"}, {"192.168.1.20"}},
  };
  // A loopback first address is dropped when an interface offers another, but kept when there is
  // nothing else, so the list does not come out empty.
  for (const auto& c : cases) EXPECT_EQ(order_lan_addresses(c.first, c.interfaces), c.expected) << c.name;
}

}  // namespace
}  // namespace quenderlin::net
