/*
 * Checks the bookkeeping that decides which connections may stay and how many bytes they may
 * buffer. A connection is admitted for a peer address and gets a ticket; the ticket asks for
 * buffer room, notes when its request has been read, and gives everything back when it goes. When
 * places or bytes run out, an older connection is told through its callback to give way, and its
 * room counts as free once its ticket is returned. The tests follow the sums by hand, so the order
 * of the calls matters.
 */
#include "net/admission.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quenderlin::net {
namespace {

constexpr std::uint32_t PHONE = 0x7F000001;     // 127.0.0.1
constexpr std::uint32_t ATTACKER = 0x7F000002;  // 127.0.0.2

TEST(Admission, CapsConnectionsPerPeerAndGivesBackOnClose) {
  Admission admission(Admission::Limits{3, 1000, 1000});
  std::vector<Admission::Ticket> held;
  for (int i = 0; i < 3; ++i) {
    auto ticket = admission.admit(ATTACKER);
    ASSERT_TRUE(ticket);
    held.push_back(std::move(*ticket));
  }
  EXPECT_FALSE(admission.admit(ATTACKER));
  EXPECT_TRUE(admission.admit(PHONE));  // another address keeps its own share
  // Destroying the ticket is what frees the place; there is no separate call for it.
  held.pop_back();
  EXPECT_TRUE(admission.admit(ATTACKER));
}

// Connections by name whose interruption counts and, as a connection's thread would, gives its
// ticket back at once (on a thread of its own: the interruption comes under the admission's lock).
struct Connections {
  Admission& admission;
  std::map<std::string, std::optional<Admission::Ticket>> tickets;
  std::map<std::string, int> cut;
  std::vector<std::thread> closers;

  explicit Connections(Admission& a) : admission(a) {}
  // The closer threads write into the tickets, so they must end before the maps are destroyed.
  ~Connections() {
    for (auto& t : closers) t.join();
  }
  bool admit(const std::string& name, std::uint32_t peer) {
    auto& slot = tickets[name];
    // The callback keeps a reference to the slot, which holds because a std::map does not move its
    // elements when others are added.
    slot = admission.admit(peer, [this, name, &slot] {
      ++cut[name];
      closers.emplace_back([&slot] { slot.reset(); });
    });
    return slot.has_value();
  }
  Admission::Ticket& operator[](const std::string& name) { return *tickets.at(name); }
};

TEST(Admission, FullBudgetAdmitsNewcomersAndTheBiggestHolderGivesWay) {
  // In order: 10 connections for a peer, 1000 bytes in all, 600 bytes for a peer, 100 connections
  // in all.
  Admission admission(Admission::Limits{10, 1000, 600, 100});
  Connections c(admission);
  ASSERT_TRUE(c.admit("a", ATTACKER) && c.admit("b", ATTACKER) && c.admit("c", ATTACKER + 1));
  EXPECT_TRUE(c["a"].hold(300));
  // Both connections have the same address: 300 + 301 is one over 600, while 300 + 300 just fits.
  EXPECT_FALSE(c["b"].hold(301)) << "the peer's share is 600";
  EXPECT_TRUE(c["b"].hold(300));
  EXPECT_TRUE(c["c"].hold(400));
  EXPECT_EQ(admission.buffered_bytes(), 1000u);

  ASSERT_TRUE(c.admit("phone", PHONE)) << "a new connection is never refused for want of buffer room";
  // The budget is full with 300 + 300 + 400. The holder of 400 goes, which leaves 600, and the new
  // 100 makes 700.
  EXPECT_TRUE(c["phone"].hold(100)) << "the biggest holder gives way";
  EXPECT_EQ(c.cut, (std::map<std::string, int>{{"c", 1}}));
  EXPECT_FALSE(c.tickets["c"]) << "it let its buffers go before the room was taken";
  EXPECT_EQ(admission.buffered_bytes(), 700u);

  // hold names the new total, not an addition: 600 + 400 is exactly the budget, where 600 + 100 +
  // 400 would be over it.
  EXPECT_TRUE(c["phone"].hold(400));  // room left: nobody gives way
  EXPECT_FALSE(c["phone"].hold(700)) << "nobody else holds more than it asks for";
  EXPECT_TRUE(c["phone"].hold(300));
  c["a"].mark_read();
  ASSERT_TRUE(c.admit("d", ATTACKER + 2));
  // a, b and phone hold 300 each, so 250 more does not fit. a is spared as its request is read,
  // and b is older than phone; 300 + 300 + 250 leaves 850.
  EXPECT_TRUE(c["d"].hold(250)) << "of two equal holders the older gives way, unless its request is in";
  EXPECT_EQ(c.cut, (std::map<std::string, int>{{"b", 1}, {"c", 1}}));
  EXPECT_EQ(admission.buffered_bytes(), 850u);
  c.tickets["a"].reset();
  EXPECT_EQ(admission.buffered_bytes(), 550u);
}

TEST(Admission, AConnectionThatGaveWayHoldsNothingMore) {
  Admission admission(Admission::Limits{10, 1000, 1000, 100});
  // The callback does nothing, so the ticket stays until the closer thread returns it and the hold
  // below really has to wait.
  std::optional<Admission::Ticket> big = admission.admit(ATTACKER, [] {});  // never lets go by itself
  ASSERT_TRUE(big && big->hold(1000));
  auto phone = admission.admit(PHONE);
  // in_place turns false once the ticket has been told to give way. From then on even 10 bytes are
  // refused, though it has not let go yet.
  std::thread closer([&] {
    while (big->in_place()) std::this_thread::yield();
    EXPECT_FALSE(big->hold(10));
    big.reset();
  });
  EXPECT_TRUE(phone->hold(100)) << "the room comes once the big one has let go";
  closer.join();
  EXPECT_EQ(admission.buffered_bytes(), 100u);
}

TEST(Admission, FullHouseTakesFromThePeerWithTheMostConnections) {
  // The last limit matters here: 4 connections in all, so the fifth, phone, needs someone else's
  // place.
  Admission admission(Admission::Limits{10, 1000, 1000, 4});
  Connections c(admission);
  for (const char* name : {"x1", "x2", "x3"}) ASSERT_TRUE(c.admit(name, ATTACKER));
  ASSERT_TRUE(c.admit("y1", ATTACKER + 1));
  ASSERT_TRUE(c.admit("phone", PHONE));
  EXPECT_EQ(c.cut, (std::map<std::string, int>{{"x1", 1}}));  // the oldest of the biggest peer
  EXPECT_EQ(admission.connections(), 4u);
  // Peers of one connection or two: a newcomer takes the oldest place still reading.
  c["x2"].mark_read();
  // x2 and x3 are left of the biggest peer; x2 is older, but its request is read, so x3 goes.
  ASSERT_TRUE(c.admit("z1", ATTACKER + 2));  // x3: its peer has the most
  EXPECT_EQ(c.cut, (std::map<std::string, int>{{"x1", 1}, {"x3", 1}}));
  ASSERT_TRUE(c.admit("w1", ATTACKER + 3));  // y1, the oldest still reading
  EXPECT_EQ(c.cut["y1"], 1);
  // With x2 marked earlier, all four connections now have their requests in.
  for (const char* name : {"phone", "z1", "w1"}) c[name].mark_read();
  EXPECT_FALSE(admission.admit(ATTACKER + 4)) << "every request is in: nobody gives way";
}

TEST(Admission, MovedTicketCountsOnce) {
  Admission admission(Admission::Limits{1, 1000, 1000});
  auto ticket = admission.admit(PHONE);
  ASSERT_TRUE(ticket && ticket->hold(500));
  Admission::Ticket moved = std::move(*ticket);
  // The ticket was moved from, so its end gives nothing back; the 500 bytes and the place now
  // belong to the new one.
  ticket.reset();
  EXPECT_EQ(admission.buffered_bytes(), 500u);
  EXPECT_FALSE(admission.admit(PHONE));
  // Assigning over a ticket first returns what it held.
  moved = Admission::Ticket{};
  EXPECT_EQ(admission.buffered_bytes(), 0u);
  EXPECT_TRUE(admission.admit(PHONE));
}

// Tickets taken and given back on many threads at once leave nothing counted behind.
TEST(Admission, ConcurrentTicketsBalance) {
  Admission admission(Admission::Limits{4, 1 << 20, 1 << 20});
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 8; ++t) {
    threads.emplace_back([&admission, t] {
      for (int i = 0; i < 2000; ++i) {
        // Eight threads share two addresses, four each with one ticket at a time, which is just
        // the cap of 4 per peer.
        auto ticket = admission.admit(PHONE + t % 2);
        if (ticket) ticket->hold(100 + static_cast<std::size_t>(i % 7));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(admission.buffered_bytes(), 0u);
  std::vector<Admission::Ticket> held;
  // A place left counted by the threads would make one of these four fail; the fifth shows that
  // the cap still holds.
  for (int i = 0; i < 4; ++i) held.push_back(std::move(*admission.admit(PHONE)));
  EXPECT_FALSE(admission.admit(PHONE));
}

}  // namespace
}  // namespace quenderlin::net
