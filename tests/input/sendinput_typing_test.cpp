/*
 * Checks typing by SendInput in three stages: turning text into key records, working out which
 * keys to release after a partial insert, and retrying before falling back to typing per
 * character. The first two compare plain lists of records. The last hands in a typer that records
 * each attempt and refuses as many as the test asks for, with pauses and keys in the same event
 * list.
 */
#include "input/sendinput_typing.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace quenderlin::input {
namespace {

constexpr std::uint32_t U = WIN_KEYEVENTF_UNICODE;
constexpr std::uint32_t UP = WIN_KEYEVENTF_UNICODE | WIN_KEYEVENTF_KEYUP;
// Enter goes as a virtual key without the Unicode flag. Characters are the reverse: virtual key 0,
// with the UTF-16 unit in the second field.
const UnicodeInput ENTER_DOWN{WIN_VK_RETURN, 0, 0};
const UnicodeInput ENTER_UP{WIN_VK_RETURN, 0, WIN_KEYEVENTF_KEYUP};

UnicodeInput down(std::uint16_t unit) { return {0, unit, U}; }
UnicodeInput up(std::uint16_t unit) { return {0, unit, UP}; }

// CR LF makes one Enter, while a CR or LF outside such a pair makes its own, so CR CR LF gives
// two. Above U+FFFF a character becomes two units: U+1F600 less 0x10000 is 0xF600, whose upper
// bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00. Each unit goes down and up before
// the next.
TEST(BuildUnicodeInputs, RecordsForLineBreaksSurrogatesAndPlainUnits) {
  struct Case {
    const char* name;
    std::u32string text;
    std::vector<UnicodeInput> want;
  };
  const std::vector<Case> cases = {
      {"a CR LF b", U"a\r\nb", {down('a'), up('a'), ENTER_DOWN, ENTER_UP, down('b'), up('b')}},
      {"lone CR", U"\r", {ENTER_DOWN, ENTER_UP}},
      {"lone LF", U"\n", {ENTER_DOWN, ENTER_UP}},
      {"CR CR LF", U"\r\r\n", {ENTER_DOWN, ENTER_UP, ENTER_DOWN, ENTER_UP}},
      {"LF CR", U"\n\r", {ENTER_DOWN, ENTER_UP, ENTER_DOWN, ENTER_UP}},
      {"U+1F600", U"\U0001F600", {down(0xD83D), up(0xD83D), down(0xDE00), up(0xDE00)}},
      {"U+FFFF", U"\uFFFF", {down(0xFFFF), up(0xFFFF)}},
      {"U+10FFFF", U"\U0010FFFF", {down(0xDBFF), up(0xDBFF), down(0xDFFF), up(0xDFFF)}},
      {"U+10000", U"\U00010000", {down(0xD800), up(0xD800), down(0xDC00), up(0xDC00)}},
      {"TAB stays a unit", U"\t", {down('\t'), up('\t')}},
      {"empty", U"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_unicode_inputs(c.text), c.want) << c.name;
  }
}

// The Unicode flag 4 and the key-up flag 2 combine to 6.
TEST(BuildUnicodeInputs, UpRecordsCarryFlagsSix) { EXPECT_EQ(UP, 6u); }

// A SendInput call that stops half-way must not leave a key down: whatever the inserted part
// pressed and did not lift is let go.
TEST(ReleasesAfterShortCount, EveryKeyLeftDownIsLetGo) {
  struct Case {
    std::u32string text;
    // Counts records, not characters.
    std::size_t inserted;
    std::vector<UnicodeInput> want;
  };
  // "a\nb" makes six records: a down, a up, Enter down, Enter up, b down, b up. After three of
  // them only Enter is down, so only Enter is released; after an even count nothing is.
  const std::vector<Case> cases = {
      {U"a\nb", 0, {}},
      {U"a\nb", 1, {up('a')}},
      {U"a\nb", 2, {}},
      {U"a\nb", 3, {ENTER_UP}},
      {U"a\nb", 5, {up('b')}},
      {U"a\nb", 6, {}},
      {U"aa", 3, {up('a')}},
      {U"\U0001F600", 1, {up(0xD83D)}},
      {U"\U0001F600", 3, {up(0xDE00)}},
      {U"x", 9, {}},  // more than was sent: nothing beyond the list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(releases_after_short_count(build_unicode_inputs(c.text), c.inserted), c.want)
        << c.inserted << " of " << c.text.size() << " characters";
  }
}

using testing::FakeKeyboard;
using testing::Recorder;

struct SendInputFixture : ::testing::Test {
  Recorder rec;
  FakeKeyboard keyboard{rec};
  TypingContext tools{keyboard, nullptr, rec.pause(), rec.clock(), rec.log()};
  int refusals = 0;  // how many attempts fail before one goes through

  // The returned function refers to this fixture and uses up its refusals, so calls share one
  // count.
  UnicodeTyper typer() {
    return [this](const std::u32string& text) {
      // Recorded before the refusal, so failed attempts show in the list too. The size counts code
      // points, not bytes.
      rec.events.push_back("sendinput " + std::to_string(text.size()) + " chars");
      // The count is tested before it drops: with refusals = 1 the first call throws and the
      // second goes through.
      if (refusals-- > 0) throw InputError("WindowsError", "[WinError 5] Access is denied. (0 of 4 events inserted)");
    };
  }
};

TEST_F(SendInputFixture, FirstAttemptThatWorksIsAllThatHappens) {
  // "hé" is three bytes in UTF-8 but two code points, hence "2 chars".
  type_text_via_sendinput("hé", typer(), tools);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"sendinput 2 chars"}));
}

// Attempts are numbered from 0 in the log, and the pause comes after the failure, before the next
// try.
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

// The second failure is followed by a pause as well, although no third attempt comes. The fallback
// types CR and LF as two separate characters, unlike the single Enter of the records.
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
  // Goes on from the first failure's log line. Cutting off the six characters of "pause " leaves
  // the number, so the two pauses add up to 30 + 30 = 60.
  for (; rec.events[i] != "type x"; ++i) {
    if (rec.events[i].rfind("pause ", 0) == 0) paused += std::stoi(rec.events[i].substr(6));
  }
  EXPECT_GE(paused, 60);
}

// The typer itself is not called for an empty text.
TEST_F(SendInputFixture, EmptyTextDoesNothing) {
  type_text_via_sendinput("", typer(), tools);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(SendInputFixture, FailureOfCharacterTypingReachesTheCaller) {
  refusals = 2;
  // With both attempts refused, the fallback fails too, and there is nothing further to fall back
  // to.
  keyboard.fail_typing = true;
  EXPECT_THROW(type_text_via_sendinput("a", typer(), tools), InputError);
  // finish_typing is still called when a character fails, before the error leaves the function.
  EXPECT_EQ(rec.events.back(), "finish typing");
}

}  // namespace
}  // namespace quenderlin::input
