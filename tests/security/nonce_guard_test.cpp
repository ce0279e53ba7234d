#include "security/nonce_guard.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quenderlin::security {
namespace {

TEST(NonceGuard, RememberedForExactlyTheWindow) {
  NonceGuard g;
  const std::int64_t t = 1'700'000'000'000;
  EXPECT_TRUE(g.nonce_is_fresh("n", t));
  EXPECT_FALSE(g.nonce_is_fresh("n", t + 1));
  EXPECT_FALSE(g.nonce_is_fresh("n", t + CLOCK_SKEW_MS));
  EXPECT_TRUE(g.nonce_is_fresh("n", t + CLOCK_SKEW_MS + 1));
  // The refusal kept the first time, and the re-acceptance records the new one.
  EXPECT_FALSE(g.nonce_is_fresh("n", t + 2 * CLOCK_SKEW_MS + 1));
}

TEST(NonceGuard, EveryCallPrunesOldEntries) {
  NonceGuard g;
  for (int i = 0; i < 100; ++i) g.nonce_is_fresh("old" + std::to_string(i), 1000);
  g.nonce_is_fresh("late", 1000 + CLOCK_SKEW_MS);
  EXPECT_EQ(g.size(), 101u);
  g.nonce_is_fresh("later", 1001 + CLOCK_SKEW_MS);
  EXPECT_EQ(g.size(), 2u);
}

TEST(NonceGuard, PruningFollowsTheTimesNotTheOrderOfArrival) {
  NonceGuard g;
  EXPECT_TRUE(g.nonce_is_fresh("a", 300000));
  EXPECT_TRUE(g.nonce_is_fresh("b", 100000));  // the wall clock stepped back
  EXPECT_TRUE(g.nonce_is_fresh("b", 220001));
  EXPECT_FALSE(g.nonce_is_fresh("a", 220001));
  EXPECT_EQ(g.size(), 2u);
}

TEST(NonceGuard, SameNonceOnTwoThreadsIsAcceptedOnce) {
  for (int round = 0; round < 200; ++round) {
    NonceGuard g;
    std::atomic<int> accepted{0};
    std::atomic<bool> go{false};
    auto check = [&] {
      while (!go) std::this_thread::yield();
      if (g.nonce_is_fresh("shared", 5000)) ++accepted;
    };
    std::thread a(check), b(check);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(accepted, 1);
  }
}

}  // namespace
}  // namespace quenderlin::security
