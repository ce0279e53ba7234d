#include "net/admission.hpp"

#include <gtest/gtest.h>

#include <map>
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
  held.pop_back();
  EXPECT_TRUE(admission.admit(ATTACKER));
}

// Counts the interruptions of each connection it made, by name.
struct Interruptions {
  std::map<std::string, int> count;
  Admission::Interrupt of(const std::string& name) {
    return [this, name] { ++count[name]; };
  }
};

TEST(Admission, FullBudgetAdmitsNewcomersAndTheBiggestHolderGivesWay) {
  Admission admission(Admission::Limits{10, 1000, 600, 100});
  Interruptions cut;
  auto a = admission.admit(ATTACKER, cut.of("a"));
  auto b = admission.admit(ATTACKER, cut.of("b"));
  auto c = admission.admit(ATTACKER + 1, cut.of("c"));
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a->hold(300));
  EXPECT_FALSE(b->hold(301)) << "the peer's share is 600";
  EXPECT_TRUE(b->hold(300));
  EXPECT_TRUE(c->hold(400));
  EXPECT_EQ(admission.buffered_bytes(), 1000u);

  auto phone = admission.admit(PHONE, cut.of("phone"));
  ASSERT_TRUE(phone) << "a new connection is never refused for want of buffer room";
  EXPECT_TRUE(phone->hold(100)) << "the biggest holder gives way";
  EXPECT_EQ(cut.count, (std::map<std::string, int>{{"c", 1}}));
  EXPECT_FALSE(c->in_place());
  EXPECT_FALSE(c->hold(10)) << "a connection that gave way holds nothing more";
  EXPECT_EQ(admission.buffered_bytes(), 700u);

  EXPECT_TRUE(phone->hold(400));  // room left: nobody gives way
  EXPECT_FALSE(phone->hold(700)) << "nobody else holds more than it asks for";
  EXPECT_TRUE(phone->hold(300));
  a->mark_read();
  auto d = admission.admit(ATTACKER + 2, cut.of("d"));
  EXPECT_TRUE(d->hold(250)) << "of two equal holders the older gives way, unless its request is in";
  EXPECT_EQ(cut.count, (std::map<std::string, int>{{"b", 1}, {"c", 1}}));
  c.reset();  // a ticket that gave way gives back nothing twice
  EXPECT_EQ(admission.buffered_bytes(), 850u);
  a.reset();
  EXPECT_EQ(admission.buffered_bytes(), 550u);
}

TEST(Admission, FullHouseTakesFromThePeerWithTheMostConnections) {
  Admission admission(Admission::Limits{10, 1000, 1000, 4});
  Interruptions cut;
  std::vector<Admission::Ticket> held;
  for (const char* name : {"x1", "x2", "x3"}) held.push_back(std::move(*admission.admit(ATTACKER, cut.of(name))));
  held.push_back(std::move(*admission.admit(ATTACKER + 1, cut.of("y1"))));
  auto phone = admission.admit(PHONE, cut.of("phone"));
  ASSERT_TRUE(phone);
  EXPECT_EQ(cut.count, (std::map<std::string, int>{{"x1", 1}}));  // the oldest of the biggest peer
  EXPECT_EQ(admission.connections(), 4u);
  // Four peers of one connection each: a newcomer takes the oldest place still reading.
  held[1].mark_read();
  held[2] = std::move(*admission.admit(ATTACKER + 2, cut.of("z1")));  // x3 gave way; x2 is read
  EXPECT_EQ(cut.count, (std::map<std::string, int>{{"x1", 1}, {"x3", 1}}));
  auto w1 = admission.admit(ATTACKER + 3, cut.of("w1"));
  EXPECT_TRUE(w1);
  EXPECT_EQ(cut.count["y1"], 1);
  w1->mark_read();
  phone->mark_read();
  held[3].mark_read();
  held[2].mark_read();
  EXPECT_FALSE(admission.admit(ATTACKER + 4)) << "every request is in: nobody gives way";
}

TEST(Admission, MovedTicketCountsOnce) {
  Admission admission(Admission::Limits{1, 1000, 1000});
  auto ticket = admission.admit(PHONE);
  ASSERT_TRUE(ticket && ticket->hold(500));
  Admission::Ticket moved = std::move(*ticket);
  ticket.reset();
  EXPECT_EQ(admission.buffered_bytes(), 500u);
  EXPECT_FALSE(admission.admit(PHONE));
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
        auto ticket = admission.admit(PHONE + t % 2);
        if (ticket) ticket->hold(100 + static_cast<std::size_t>(i % 7));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(admission.buffered_bytes(), 0u);
  std::vector<Admission::Ticket> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::move(*admission.admit(PHONE)));
  EXPECT_FALSE(admission.admit(PHONE));
}

}  // namespace
}  // namespace quenderlin::net
