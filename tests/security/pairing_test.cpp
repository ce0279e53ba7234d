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

TEST(Pairing, AttemptCountingTable) {
  struct Case {
    const char* name;
    int wrong_before;
    CodeResult right_gives;
  };
  const std::vector<Case> cases = {
      {"no wrong try", 0, CodeResult::right},
      {"four wrong tries", 4, CodeResult::right},
      {"five wrong tries burn the code", 5, CodeResult::no_pairing},
  };
  for (const auto& c : cases) {
    Pairing p;
    const std::string code = p.open(PAIR_TTL_TRAY);
    for (int i = 0; i < c.wrong_before; ++i) ASSERT_EQ(p.try_code(wrong_for(code)), CodeResult::wrong) << c.name;
    EXPECT_EQ(p.try_code(code), c.right_gives) << c.name;
    const auto snap = p.snapshot();
    EXPECT_FALSE(snap.code.has_value()) << c.name;
    EXPECT_EQ(snap.consumed, c.right_gives == CodeResult::right) << c.name;
    EXPECT_EQ(p.try_code(code), CodeResult::no_pairing) << c.name;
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

// Wrong tries against codes renewed as the window's tick would, until max_wrong were answered
// "wrong" or nothing renews the code any more; gives the number of wrong answers.
int guess_through_renewals(Pairing& p, int max_wrong) {
  int wrong = 0;
  for (int tries = 0; wrong < max_wrong && tries < 10 * max_wrong; ++tries) {
    if (!p.snapshot().code) p.renew(PAIR_TTL_TRAY);
    const auto code = p.snapshot().code;
    if (!code) break;
    wrong += p.try_code(wrong_for(*code)) == CodeResult::wrong;
  }
  return wrong;
}

TEST(Pairing, WrongCodesAcrossRenewalsStopPairingUntilTheDesktopAsks) {
  FakeClock clock;
  Pairing p(clock.fn());
  p.open(PAIR_TTL_CONSOLE);
  EXPECT_EQ(guess_through_renewals(p, 1000), PAIR_WRONG_BUDGET);
  const auto stopped = p.snapshot();
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.code);
  // Nothing renews it, and every candidate meets no pairing without being counted.
  EXPECT_FALSE(p.renew(PAIR_TTL_TRAY));
  for (const char* candidate : {"000000", "123456", ""}) EXPECT_EQ(p.try_code(candidate), CodeResult::no_pairing);
  *clock.now += PAIR_WRONG_BUDGET_SPAN + 1;  // time alone does not lift it
  EXPECT_FALSE(p.renew(PAIR_TTL_TRAY));
  EXPECT_TRUE(p.snapshot().stopped);

  // Someone at the desktop asks: a live code and the whole budget back.
  const std::string code = p.open(PAIR_TTL_TRAY);
  EXPECT_FALSE(p.snapshot().stopped);
  for (int i = 0; i < PAIR_MAX_ATTEMPTS - 1; ++i) EXPECT_EQ(p.try_code(wrong_for(code)), CodeResult::wrong);
  EXPECT_EQ(p.try_code(code), CodeResult::right);
  p.open(PAIR_TTL_TRAY);
  EXPECT_EQ(guess_through_renewals(p, 1000), PAIR_WRONG_BUDGET);
}

TEST(Pairing, WrongTriesOlderThanTheSpanAreForgotten) {
  FakeClock clock;
  Pairing p(clock.fn());
  p.open(PAIR_TTL_TRAY);
  EXPECT_EQ(guess_through_renewals(p, PAIR_WRONG_BUDGET - 1), PAIR_WRONG_BUDGET - 1);
  *clock.now += PAIR_WRONG_BUDGET_SPAN + 1;
  p.renew(PAIR_TTL_TRAY);  // the old code has lapsed
  EXPECT_EQ(guess_through_renewals(p, PAIR_WRONG_BUDGET - 1), PAIR_WRONG_BUDGET - 1);
  EXPECT_FALSE(p.snapshot().stopped);
  // One more wrong try within the span of the latest ones stops it.
  EXPECT_EQ(guess_through_renewals(p, 1000), 1);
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
