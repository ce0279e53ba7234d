#include "security/nonce_guard.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace quenderlin::security {
namespace {

constexpr std::int64_t T = 1'700'000'000'000;

struct TempDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("quenderlin-nonces-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path file() const { return path / NONCE_FILE; }
};

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(NonceGuard, RememberedForExactlyTheWindow) {
  NonceGuard g;
  EXPECT_TRUE(g.nonce_is_fresh("n", T, T));
  EXPECT_FALSE(g.nonce_is_fresh("n", T + 1, T + 1));
  EXPECT_FALSE(g.nonce_is_fresh("n", T + CLOCK_SKEW_MS, T + CLOCK_SKEW_MS));
  EXPECT_TRUE(g.nonce_is_fresh("n", T + CLOCK_SKEW_MS + 1, T + CLOCK_SKEW_MS + 1));
  // The refusal kept the first expiry, and the re-acceptance records a new one.
  EXPECT_FALSE(g.nonce_is_fresh("n", T + 2 * CLOCK_SKEW_MS + 1, T + 2 * CLOCK_SKEW_MS + 1));
}

TEST(NonceGuard, RememberedUntilItsStampLeavesTheWindow) {
  const struct {
    const char* name;
    std::int64_t ts;      // X-Ts, relative to T (the moment of acceptance)
    std::int64_t expiry;  // the last moment it is refused, relative to T
  } cases[] = {
      {"stamped 110 s ahead", 110000, 110000 + CLOCK_SKEW_MS},
      {"stamped at the edge ahead", CLOCK_SKEW_MS, 2 * CLOCK_SKEW_MS},
      {"stamped 100 s behind: still the window after acceptance", -100000, CLOCK_SKEW_MS},
  };
  for (const auto& c : cases) {
    NonceGuard g;
    EXPECT_TRUE(g.nonce_is_fresh("n", T + c.ts, T)) << c.name;
    // A replay of the same request at any moment while its stamp can still pass (past the
    // window after its acceptance too, when it was stamped ahead).
    for (std::int64_t at : {std::int64_t{1}, std::min(CLOCK_SKEW_MS + 1, c.expiry), c.expiry}) {
      EXPECT_FALSE(g.nonce_is_fresh("n", T + c.ts, T + at)) << c.name << " at +" << at;
    }
    EXPECT_TRUE(g.nonce_is_fresh("n", T + c.expiry + 1, T + c.expiry + 1)) << c.name;
  }
}

TEST(NonceGuard, EveryCallForgetsExpiredEntries) {
  NonceGuard g;
  for (int i = 0; i < 100; ++i) g.nonce_is_fresh("old" + std::to_string(i), 1000, 1000);
  g.nonce_is_fresh("late", 1000 + CLOCK_SKEW_MS, 1000 + CLOCK_SKEW_MS);
  EXPECT_EQ(g.size(), 101u);
  g.nonce_is_fresh("later", 1001 + CLOCK_SKEW_MS, 1001 + CLOCK_SKEW_MS);
  EXPECT_EQ(g.size(), 2u);
}

// Without a request the expired entries go too, and only those; a forgotten nonce is fresh again.
TEST(NonceGuard, ForgetsExpiredEntriesWithoutARequest) {
  NonceGuard g;
  for (int i = 0; i < 100; ++i) g.nonce_is_fresh("old" + std::to_string(i), 1000, 1000);
  g.nonce_is_fresh("late", 2000, 2000);
  EXPECT_EQ(g.forget_expired(1000 + CLOCK_SKEW_MS), 0u);
  EXPECT_EQ(g.forget_expired(1001 + CLOCK_SKEW_MS), 100u);
  EXPECT_EQ(g.size(), 1u);
  EXPECT_FALSE(g.nonce_is_fresh("late", 1001 + CLOCK_SKEW_MS, 1001 + CLOCK_SKEW_MS));
  EXPECT_TRUE(g.nonce_is_fresh("old7", 1001 + CLOCK_SKEW_MS, 1001 + CLOCK_SKEW_MS));
}

TEST(NonceGuard, ForgettingFollowsTheExpiriesNotTheOrderOfArrival) {
  NonceGuard g;
  EXPECT_TRUE(g.nonce_is_fresh("a", 300000, 300000));
  EXPECT_TRUE(g.nonce_is_fresh("b", 100000, 100000));  // the wall clock stepped back
  EXPECT_TRUE(g.nonce_is_fresh("b", 220001, 220001));
  EXPECT_FALSE(g.nonce_is_fresh("a", 220001, 220001));
  EXPECT_EQ(g.size(), 2u);
}

TEST(NonceGuard, SameNonceOnTwoThreadsIsAcceptedOnce) {
  for (int round = 0; round < 200; ++round) {
    NonceGuard g;
    std::atomic<int> accepted{0};
    std::atomic<bool> go{false};
    auto check = [&] {
      while (!go) std::this_thread::yield();
      if (g.nonce_is_fresh("shared", 5000, 5000)) ++accepted;
    };
    std::thread a(check), b(check);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(accepted, 1);
  }
}

TEST(NonceJournal, TheMemoryOutlivesTheGuardAndDropsWhatExpired) {
  TempDir dir;
  {
    NonceGuard g;
    g.keep_in(dir.file(), T);
    EXPECT_TRUE(g.nonce_is_fresh("now", T, T));
    EXPECT_TRUE(g.nonce_is_fresh("ahead", T + 100000, T));
  }
  EXPECT_EQ(lines_of(dir.file()).size(), 2u);
  {
    NonceGuard g;  // a restart a second later: both still refused
    g.keep_in(dir.file(), T + 1000);
    EXPECT_EQ(g.size(), 2u);
    EXPECT_FALSE(g.nonce_is_fresh("now", T, T + 1000));
    EXPECT_FALSE(g.nonce_is_fresh("ahead", T + 100000, T + 1000));
  }
  {
    NonceGuard g;  // three minutes later only the one stamped ahead is left, in memory and file
    g.keep_in(dir.file(), T + 180000);
    EXPECT_EQ(g.size(), 1u);
    ASSERT_EQ(lines_of(dir.file()).size(), 1u);
    EXPECT_EQ(lines_of(dir.file())[0].substr(0, 14), std::to_string(T + 100000 + CLOCK_SKEW_MS) + " ");
    EXPECT_FALSE(g.nonce_is_fresh("ahead", T + 100000, T + 180000));
    EXPECT_TRUE(g.nonce_is_fresh("now", T + 180000, T + 180000));
  }
}

TEST(NonceJournal, UnreadableLinesAreDropped) {
  TempDir dir;
  NonceGuard first;
  first.keep_in(dir.file(), T);
  first.nonce_is_fresh("kept", T, T);
  const std::string good = lines_of(dir.file()).at(0);
  {
    std::ofstream out(dir.file(), std::ios::binary | std::ios::app);
    for (const std::string& bad :
         {std::string("garbage"), std::string(), good.substr(0, good.size() - 1), "x" + good.substr(1),
          good.substr(0, 14) + std::string(64, 'G'), std::string(" ") + good.substr(14)}) {
      out << bad << "\n";
    }
    out << good.substr(0, 20);  // torn by a crash, no line break
  }
  NonceGuard g;
  g.keep_in(dir.file(), T + 1);
  EXPECT_EQ(g.size(), 1u);
  EXPECT_EQ(lines_of(dir.file()), std::vector<std::string>{good});
  EXPECT_FALSE(g.nonce_is_fresh("kept", T, T + 1));
}

TEST(NonceJournal, RewrittenWhenItGrows) {
  TempDir dir;
  NonceGuard g;
  g.keep_in(dir.file(), T);
  // One request a second for an hour: about 121 live at any moment.
  std::size_t longest = 0;
  for (int i = 0; i < 3600; ++i) {
    const std::int64_t now = T + i * 1000;
    ASSERT_TRUE(g.nonce_is_fresh("n" + std::to_string(i), now, now));
    if (i % 100 == 0) longest = std::max(longest, lines_of(dir.file()).size());
  }
  EXPECT_LE(longest, NONCE_FILE_REWRITE_LINES + 1);
  EXPECT_LE(lines_of(dir.file()).size(), NONCE_FILE_REWRITE_LINES + 1);
  NonceGuard after;
  after.keep_in(dir.file(), T + 3599 * 1000);
  EXPECT_EQ(after.size(), g.size());
  EXPECT_FALSE(after.nonce_is_fresh("n3599", T + 3599 * 1000, T + 3599 * 1000));
}

TEST(NonceJournal, ThreadsAcceptingAtOnceEachJournalTheirOwn) {
  TempDir dir;
  NonceGuard g;
  g.keep_in(dir.file(), T);
  constexpr int threads = 8, each = 400;  // past NONCE_FILE_REWRITE_LINES: rewrites happen meanwhile
  std::atomic<int> shared_accepted{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < each; ++i) {
        const std::int64_t now = T + i * 1000;  // old entries expire as the threads go on
        EXPECT_TRUE(g.nonce_is_fresh(std::to_string(t) + "-" + std::to_string(i), now, now));
        // Stamped far ahead, so that no thread's clock lets these expire during the test.
        if (g.nonce_is_fresh("shared-" + std::to_string(i), T + 1'000'000'000, now)) ++shared_accepted;
      }
    });
  }
  for (auto& t : pool) t.join();
  EXPECT_EQ(shared_accepted, each);
  // The journal read back holds what the memory holds.
  NonceGuard after;
  after.keep_in(dir.file(), T + (each - 1) * 1000);
  EXPECT_EQ(after.size(), g.size());
}

TEST(NonceJournal, AnUnusableFileIsReported) {
  TempDir dir;
  NonceGuard g;
  EXPECT_THROW(g.keep_in(dir.path / "missing" / NONCE_FILE, T), std::system_error);
  EXPECT_TRUE(g.nonce_is_fresh("n", T, T));  // memory only
  EXPECT_FALSE(g.nonce_is_fresh("n", T, T));
  // What main then does: nothing stamped before the start passes, however fresh its nonce.
  g.refuse_stamped_before(T + 5000);
  EXPECT_FALSE(g.nonce_is_fresh("earlier", T + 4999, T + 6000));
  EXPECT_TRUE(g.nonce_is_fresh("at the start", T + 5000, T + 6000));
}

}  // namespace
}  // namespace quenderlin::security
