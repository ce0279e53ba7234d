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
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<bool> fail_next{false};

  TypeTextMethod method() {
    return [this](const std::string&, TypingContext&) {
      const int now = ++inside;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --inside;
      if (fail_next.exchange(false)) throw std::runtime_error("typing failed");
    };
  }
};

TEST(TextInjector, PhrasesFromManyThreadsGoInOneAtATimeAndAFailureReleasesTheNext) {
  Recorder rec;
  OverlapProbe probe;
  TextInjector injector(
      std::make_unique<FakeKeyboard>(rec), nullptr, probe.method(), [](milliseconds) {}, [] { return 0.0; },
      [](const std::string&) {});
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

}  // namespace
}  // namespace quenderlin::input
