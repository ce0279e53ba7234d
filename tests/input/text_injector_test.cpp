// The injector: one phrase or key at a time, and nothing typed where the target check says it
// would not arrive.
#include "input/text_injector.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fakes.hpp"

namespace quenderlin::input {
namespace {

using testing::FakeKeyboard;
using testing::Recorder;

// A typing method that notes how many phrases are inside it at once, and stays a while so that
// overlapping callers would meet there.
struct OverlapProbe {
  // Callers between the increment and the decrement at this moment; with the 2 ms stay, two
  // callers let in together would both be counted here and raise the peak to 2.
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<bool> fail_next{false};

  TypeTextMethod method() {
    return [this](const std::string&, TypingContext&) {
      const int now = ++inside;
      int seen = most.load();
      // A failed exchange loads the current peak into seen, so the loop ends either when this
      // count is stored or when another thread has already stored one as high.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // The count drops before the throw, so a failing phrase does not stay counted as inside and
      // push the peak up for the calls after it.
      --inside;
      if (fail_next.exchange(false)) throw std::runtime_error("typing failed");
    };
  }
};

TEST(TextInjector, PhrasesFromManyThreadsGoInOneAtATimeAndAFailureReleasesTheNext) {
  Recorder rec;
  OverlapProbe probe;
  // The pause does nothing and the clock stands at 0.0, so the probe's own sleep is the only wait
  // in a phrase.
  TextInjector injector(
      std::make_unique<FakeKeyboard>(rec), nullptr, probe.method(), [](milliseconds) {}, [] { return 0.0; },
      [](const std::string&) {});
  // The failure comes first, on one thread: if the exception left the injector held, the eight
  // callers below could not get in and the joins would not return.
  probe.fail_next = true;
  EXPECT_THROW(injector.type_text("x"), std::runtime_error);

  std::vector<std::thread> callers;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      for (int n = 0; n < 5; ++n) injector.type_text("phrase");
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(probe.most.load(), 1);
  EXPECT_TRUE(injector.send_key("enter"));
}

// A window one level above the program: 0x3000 (High) against 0x2000 (Medium), on the user's own
// desktop, so the level is the only ground for a refusal.
TypingTarget elevated_window() {
  TypingTarget target;
  target.desktop = InputDesktop::users;
  target.has_window = true;
  target.own_level = 0x2000;
  target.window_level = 0x3000;
  return target;
}

TypingTarget unknown_level() {
  TypingTarget target = elevated_window();
  // The same window, but with its level unread; the error text then has to reach the log note word
  // for word.
  target.window_level.reset();
  target.level_error = "process 8: OpenProcess failed (error 5)";
  return target;
}

// The recorder and the target come before the injector because members are built in declaration
// order and the injector's arguments use them. The lambdas hold this, so an Injection must stay
// where it was built.
struct Injection {
  Recorder rec;
  TypingTarget target;
  TextInjector injector;

  explicit Injection(TypingTarget facts)
      : target(std::move(facts)),
        injector(
            std::make_unique<FakeKeyboard>(rec), nullptr,
            [this](const std::string& text, TypingContext&) { rec.events.push_back("method " + text); }, rec.pause(),
            rec.clock(), rec.log(), {},
            [this] {
              // The check writes itself into the same event list as the log, the typing method and
              // the keys, so one comparison proves both what happened and in which order.
              rec.events.push_back("check");
              return target;
            }) {}
};

TEST(TextInjector, AnUnreachableTargetGetsNothingAndFailsTheRequest) {
  Injection refused(elevated_window());
  try {
    refused.injector.type_text("secret words");
    FAIL() << "typing into an elevated window was reported as done";
  } catch (const InputError& e) {
    EXPECT_EQ(e.kind(), "TypingRefused");
  }
  EXPECT_THROW(refused.injector.send_key("enter"), InputError);
  const std::string line =
      "log typing refused: the foreground window runs at a higher integrity level (High) than this program "
      "(Medium); run both at the same level";
  // Each request checks the target afresh and logs once. No "method" or "press" event stands here,
  // and the phrase itself does not show up in the log line.
  EXPECT_EQ(refused.rec.events, (std::vector<std::string>{"check", line, "check", line}));
  // A name that is no key is answered as before, without looking at the target.
  EXPECT_FALSE(refused.injector.send_key("F13"));
  EXPECT_EQ(refused.rec.events.size(), 4u);
}

TEST(TextInjector, ATargetThatCannotBeToldIsTypedIntoWithANote) {
  Injection unknown(unknown_level());
  unknown.injector.type_text("hello");
  EXPECT_TRUE(unknown.injector.send_key("ENTER"));
  const std::string note = "log integrity level unknown (process 8: OpenProcess failed (error 5)) -> typing anyway";
  // An unknown level lets the request through: check, note, then the typing. "ENTER" gives the
  // same key events as the lower-case name.
  EXPECT_EQ(unknown.rec.events,
            (std::vector<std::string>{"check", note, "method hello", "check", note, "press enter", "release enter"}));
}

}  // namespace
}  // namespace quenderlin::input
