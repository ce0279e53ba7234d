#include "security/pairing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quenderlin::security {
namespace {

struct FakeClock {
  std::shared_ptr<double> now = std::make_shared<double>(1000.0);
  base::SecondsClock fn() const {
    return [now = now] { return *now; };
  }
};

std::string wrong_for(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

TEST(Pairing, OpenGivesSixAsciiDigits) {
  Pairing p;
  for (int i = 0; i < 200; ++i) {
    const std::string code = p.open(PAIR_TTL_TRAY);
    ASSERT_EQ(code.size(), 6u);
    for (const char c : code) ASSERT_TRUE(c >= '0' && c <= '9') << code;
  }
}

constexpr std::uint32_t GUESSER = 0x0A000002;  // 10.0.0.2
constexpr std::uint32_t OWNER = 0x0A000003;

TEST(Pairing, AttemptCountingTable) {
  struct Case {
    const char* name;
    int wrong_before;
    CodeResult right_gives;
  };
  const std::vector<Case> cases = {
      {"no wrong try", 0, CodeResult::right},
      {"four wrong tries", 4, CodeResult::right},
      {"five wrong tries spend the source's share", 5, CodeResult::no_pairing},
  };
  for (const auto& c : cases) {
    Pairing p;
    const std::string code = p.open(PAIR_TTL_TRAY);
    for (int i = 0; i < c.wrong_before; ++i) {
      ASSERT_EQ(p.try_code(wrong_for(code), GUESSER), CodeResult::wrong) << c.name;
    }
    EXPECT_EQ(p.try_code(code, GUESSER), c.right_gives) << c.name;
    EXPECT_EQ(p.snapshot().consumed, c.right_gives == CodeResult::right) << c.name;
    EXPECT_EQ(p.snapshot().code.has_value(), c.right_gives != CodeResult::right) << c.name;
    // Another source pairs with the code that the guesser could not have.
    EXPECT_EQ(p.try_code(code, OWNER), c.right_gives == CodeResult::right ? CodeResult::no_pairing : CodeResult::right)
        << c.name;
  }
}

TEST(Pairing, BeforeAnyOpenThereIsNoActivePairing) {
  Pairing p;
  EXPECT_EQ(p.try_code(""), CodeResult::no_pairing);
  EXPECT_EQ(p.try_code("123456"), CodeResult::no_pairing);
  EXPECT_FALSE(p.snapshot().code.has_value());
}

TEST(Pairing, ExpiryIsInclusiveAndAnExpiredCodeStaysStored) {
  FakeClock clock;
  Pairing p(clock.fn());
  const std::string code = p.open(120);
  *clock.now += 120.0;
  EXPECT_EQ(p.try_code(wrong_for(code)), CodeResult::wrong);  // at the very instant: still live
  *clock.now += 0.001;
  EXPECT_EQ(p.try_code(code), CodeResult::no_pairing);
  EXPECT_EQ(p.snapshot().code, code);
  EXPECT_DOUBLE_EQ(p.snapshot().expiry, 1120.0);
  EXPECT_FALSE(p.snapshot().consumed);
}

TEST(Pairing, ReopenResetsAttemptsAndTheOldCodeCountsAsWrong) {
  Pairing p;
  std::string old_code = p.open(PAIR_TTL_TRAY);
  for (int i = 0; i < 4; ++i) p.try_code(wrong_for(old_code));
  std::string code = p.open(PAIR_TTL_TRAY);
  while (code == old_code) code = p.open(PAIR_TTL_TRAY);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p.try_code(old_code), CodeResult::wrong);
  EXPECT_EQ(p.try_code(wrong_for(code)), CodeResult::wrong);
  EXPECT_EQ(p.try_code(code), CodeResult::right);  // four wrong against the new code
}

// Wrong tries from `sources` in turn (each until it is refused) against codes renewed as the
// window's tick would, until nothing renews the code any more or no source is let try; gives
// the number of wrong answers.
int guess_through_renewals(Pairing& p, const std::vector<std::uint32_t>& sources, int codes = 10) {
  int wrong = 0;
  for (int round = 0; round < codes; ++round) {
    if (!p.snapshot().code && !p.renew(PAIR_TTL_TRAY)) break;
    for (const std::uint32_t source : sources) {
      for (;;) {
        const auto code = p.snapshot().code;
        if (!code || p.try_code(wrong_for(*code), source) != CodeResult::wrong) break;
        ++wrong;
      }
    }
    p.renew(PAIR_TTL_TRAY);  // a lapsed code, say
  }
  return wrong;
}

std::vector<std::uint32_t> sources(int count, std::uint32_t first = GUESSER) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(first + static_cast<std::uint32_t>(i));
  return out;
}

TEST(Pairing, OneSourceGetsItsShareAcrossCodesAndNeverStopsPairing) {
  Pairing p;
  p.open(PAIR_TTL_TRAY);
  EXPECT_EQ(guess_through_renewals(p, {GUESSER}), PAIR_SOURCE_BUDGET);
  EXPECT_FALSE(p.snapshot().stopped);
  // "New code" does not give the guesser more; the owner pairs at the first try.
  const std::string code = p.open(PAIR_TTL_TRAY);
  EXPECT_EQ(p.try_code(wrong_for(code), GUESSER), CodeResult::no_pairing);
  EXPECT_EQ(p.try_code(code, OWNER), CodeResult::right);
}

TEST(Pairing, ManySourcesStopPairingUntilTheDesktopAsksAndAreNamed) {
  FakeClock clock;
  Pairing p(clock.fn());
  p.open(PAIR_TTL_CONSOLE);
  const auto guessers = sources(PAIR_WRONG_BUDGET / PAIR_MAX_ATTEMPTS);
  EXPECT_EQ(guess_through_renewals(p, guessers, 1), PAIR_WRONG_BUDGET);  // one code's worth each
  const auto stopped = p.snapshot();
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.code);
  EXPECT_EQ(stopped.guessers, guessers);
  // Nothing renews it, and every candidate meets no pairing without being counted.
  EXPECT_FALSE(p.renew(PAIR_TTL_TRAY));
  EXPECT_FALSE(p.renew_unless_live(PAIR_TTL_TRAY));
  for (const char* candidate : {"000000", "123456", ""})
    EXPECT_EQ(p.try_code(candidate, OWNER), CodeResult::no_pairing);
  *clock.now += PAIR_WRONG_BUDGET_SPAN + 1;  // time alone does not lift it
  EXPECT_FALSE(p.renew(PAIR_TTL_TRAY));

  // Someone at the desktop asks: a live code, the whole budget back, and no names.
  const std::string code = p.open(PAIR_TTL_TRAY);
  EXPECT_FALSE(p.snapshot().stopped);
  EXPECT_TRUE(p.snapshot().guessers.empty());
  for (int i = 0; i < PAIR_MAX_ATTEMPTS - 1; ++i) EXPECT_EQ(p.try_code(wrong_for(code), OWNER), CodeResult::wrong);
  EXPECT_EQ(p.try_code(code, OWNER), CodeResult::right);
}

TEST(Pairing, WrongTriesOlderThanTheSpanAreForgotten) {
  FakeClock clock;
  Pairing p(clock.fn());
  p.open(PAIR_TTL_TRAY);
  const auto many = sources(PAIR_WRONG_BUDGET / PAIR_SOURCE_BUDGET);
  EXPECT_EQ(guess_through_renewals(p, many, 1), PAIR_WRONG_BUDGET / 2);
  *clock.now += PAIR_WRONG_BUDGET_SPAN + 1;
  p.renew(PAIR_TTL_TRAY);  // the old code has lapsed
  // Each source has its share again, and the budget counts only the new tries.
  EXPECT_EQ(guess_through_renewals(p, many, 1), PAIR_WRONG_BUDGET / 2);
  EXPECT_FALSE(p.snapshot().stopped);
  EXPECT_EQ(guess_through_renewals(p, many, 1), PAIR_WRONG_BUDGET / 2);
  EXPECT_TRUE(p.snapshot().stopped);
}

TEST(Pairing, RenewWhileLiveReplacesTheCodeLikeOpen) {
  Pairing p;
  std::string first = p.open(PAIR_TTL_TRAY);
  p.try_code(wrong_for(first));
  const auto renewed = p.renew(PAIR_TTL_TRAY);
  ASSERT_TRUE(renewed);
  EXPECT_EQ(p.snapshot().code, *renewed);
  for (int i = 0; i < PAIR_MAX_ATTEMPTS - 1; ++i) p.try_code(wrong_for(*renewed));
  EXPECT_EQ(p.try_code(*renewed), CodeResult::right);  // the attempts started again at 0
}

TEST(Pairing, RenewUnlessLiveKeepsALiveCode) {
  FakeClock clock;
  Pairing p(clock.fn());
  EXPECT_TRUE(p.renew_unless_live(PAIR_TTL_TRAY)) << "no code yet";
  const std::string code = *p.snapshot().code;
  EXPECT_FALSE(p.renew_unless_live(PAIR_TTL_TRAY));
  EXPECT_EQ(p.snapshot().code, code);
  *clock.now += PAIR_TTL_TRAY + 1;
  EXPECT_TRUE(p.renew_unless_live(PAIR_TTL_TRAY)) << "lapsed";
  EXPECT_EQ(p.try_code(*p.snapshot().code), CodeResult::right);
  EXPECT_TRUE(p.renew_unless_live(PAIR_TTL_TRAY)) << "used up";
}

TEST(Pairing, SourceListNamesAFewAndCountsTheRest) {
  const std::uint32_t a = 0x0A000002, b = 0xC0A80105, c = 0x7F000001, d = 0x01020304;
  EXPECT_EQ(source_list({}), "");
  EXPECT_EQ(source_list({a}), "10.0.0.2");
  EXPECT_EQ(source_list({a, b}), "10.0.0.2 and 192.168.1.5");
  EXPECT_EQ(source_list({a, b, c, d}), "10.0.0.2, 192.168.1.5, 127.0.0.1 and 1.2.3.4");
  EXPECT_EQ(source_list({a, b, c, d, a}), "10.0.0.2, 192.168.1.5, 127.0.0.1 and 2 more");
}

TEST(Pairing, LookalikeCandidatesAreWrong) {
  Pairing p;
  const std::string code = p.open(PAIR_TTL_TRAY);
  // Arabic-Indic and full-width digits, a blank, a short and a long form.
  const std::vector<std::string> lookalikes = {code.substr(0, 5),
                                               code + "0",
                                               " " + code.substr(1),
                                               code.substr(0, 5) + " ",
                                               "",
                                               "\xD9\xA0\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5",
                                               "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p.try_code(lookalikes[i]), CodeResult::wrong) << i;
  EXPECT_EQ(p.try_code(code), CodeResult::right);
  p.open(PAIR_TTL_TRAY);
  for (std::size_t i = 4; i < lookalikes.size(); ++i) EXPECT_EQ(p.try_code(lookalikes[i]), CodeResult::wrong) << i;
}

TEST(Pairing, TwoRightCodesAtOnceGiveOneSuccess) {
  for (int round = 0; round < 50; ++round) {
    Pairing p;
    const std::string code = p.open(PAIR_TTL_TRAY);
    std::atomic<int> right{0}, none{0};
    std::atomic<bool> go{false};
    auto attempt = [&] {
      while (!go) std::this_thread::yield();
      const auto r = p.try_code(code);
      (r == CodeResult::right ? right : none)++;
    };
    std::thread a(attempt), b(attempt);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(right, 1);
    EXPECT_EQ(none, 1);
  }
}

TEST(Pairing, SnapshotDuringOpenIsWholeOldOrWholeNew) {
  FakeClock clock;
  Pairing p(clock.fn());
  std::atomic<bool> stop{false};
  std::thread opener([&] {
    while (!stop) p.open(PAIR_TTL_TRAY), p.try_code(p.snapshot().code.value_or(""));
  });
  for (int i = 0; i < 20000; ++i) {
    const auto s = p.snapshot();
    // A consumed state has no code; a freshly opened one has a code and is not consumed.
    EXPECT_FALSE(s.code.has_value() && s.consumed);
  }
  stop = true;
  opener.join();
}

}  // namespace
}  // namespace quenderlin::security
