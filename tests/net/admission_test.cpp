#include "net/admission.hpp"

#include <gtest/gtest.h>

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

TEST(Admission, BudgetOfBufferedBytes) {
  Admission admission(Admission::Limits{10, 1000, 600});
  auto a = admission.admit(ATTACKER);
  auto b = admission.admit(ATTACKER);
  auto phone = admission.admit(PHONE);
  ASSERT_TRUE(a && b && phone);
  EXPECT_TRUE(a->hold(400));
  EXPECT_FALSE(b->hold(201)) << "the peer's share is 600";
  EXPECT_TRUE(b->hold(200));
  EXPECT_TRUE(phone->hold(400));
  EXPECT_FALSE(phone->hold(401)) << "the budget is 1000";
  EXPECT_EQ(admission.buffered_bytes(), 1000u);
  EXPECT_FALSE(admission.admit(PHONE)) << "new connections are refused while the budget is spent";
  EXPECT_TRUE(phone->hold(100));  // a connection may give bytes back
  EXPECT_TRUE(admission.admit(PHONE));
  a.reset();  // a closed connection gives back what it held
  EXPECT_EQ(admission.buffered_bytes(), 300u);
  EXPECT_TRUE(b->hold(600));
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
