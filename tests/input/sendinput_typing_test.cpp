#include "input/sendinput_typing.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace quenderlin::input {
namespace {

using testing::FakeKeyboard;
using testing::Recorder;

struct SendInputFixture : ::testing::Test {
  Recorder rec;
  FakeKeyboard keyboard{rec};
  TypingTools tools{keyboard, nullptr, rec.pause(), rec.clock(), rec.log()};
  int refusals = 0;  // how many attempts fail before one goes through

  UnicodeTyper typer() {
    return [this](const std::u32string& text) {
      rec.events.push_back("sendinput " + std::to_string(text.size()) + " chars");
      if (refusals-- > 0) throw InputError("WindowsError", "[WinError 5] Access is denied. (0 of 4 events inserted)");
    };
  }
};

TEST_F(SendInputFixture, FirstAttemptThatWorksIsAllThatHappens) {
  type_text_via_sendinput("hé", typer(), tools);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"sendinput 2 chars"}));
}

TEST_F(SendInputFixture, SecondAttemptAfterOneRefusal) {
  refusals = 1;
  type_text_via_sendinput("ab", typer(), tools);
  EXPECT_EQ(rec.events, (std::vector<std::string>{
                            "sendinput 2 chars",
                            "log sendinput attempt 0 failed: WindowsError: [WinError 5] Access is denied. (0 of 4 "
                            "events inserted)",
                            "pause 30",
                            "sendinput 2 chars",
                        }));
}

TEST_F(SendInputFixture, TwoRefusalsFallBackToCharactersAfterBothPauses) {
  refusals = 2;
  type_text_via_sendinput("a\r\nb", typer(), tools);
  const std::string error = "WindowsError: [WinError 5] Access is denied. (0 of 4 events inserted)";
  EXPECT_EQ(rec.events, (std::vector<std::string>{
                            "sendinput 4 chars",
                            "log sendinput attempt 0 failed: " + error,
                            "pause 30",
                            "sendinput 4 chars",
                            "log sendinput attempt 1 failed: " + error,
                            "pause 30",
                            "log sendinput gave up -> char typing",
                            "type a",
                            "pause 8",
                            "type \r",
                            "pause 8",
                            "type \n",
                            "pause 8",
                            "type b",
                            "pause 8",
                            "finish typing",
                        }));
}

TEST_F(SendInputFixture, CharacterTypingStartsNoSoonerThanSixtyMillisecondsAfterTheFirstFailure) {
  refusals = 2;
  type_text_via_sendinput("x", typer(), tools);
  // The clock moves only in pauses: add up those between the first failure and the first key.
  std::size_t i = 0;
  while (rec.events[i].rfind("log sendinput attempt 0", 0) != 0) ++i;
  int paused = 0;
  for (; rec.events[i] != "type x"; ++i) {
    if (rec.events[i].rfind("pause ", 0) == 0) paused += std::stoi(rec.events[i].substr(6));
  }
  EXPECT_GE(paused, 60);
}

TEST_F(SendInputFixture, EmptyTextDoesNothing) {
  type_text_via_sendinput("", typer(), tools);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(SendInputFixture, FailureOfCharacterTypingReachesTheCaller) {
  refusals = 2;
  keyboard.fail_typing = true;
  EXPECT_THROW(type_text_via_sendinput("a", typer(), tools), InputError);
  EXPECT_EQ(rec.events.back(), "finish typing");
}

}  // namespace
}  // namespace quenderlin::input
