/*
 * Checks how text becomes the key records that Windows takes for typed characters. Each UTF-16
 * unit gives a down and an up record, while line breaks become presses of the Return key.
 */
#include "input/unicode_inputs.hpp"

#include <gtest/gtest.h>

namespace quenderlin::input {
namespace {

// Unicode records carry the character in the unit and leave the virtual key at 0; the Enter
// records do the reverse and lack the Unicode flag.
constexpr std::uint32_t U = WIN_KEYEVENTF_UNICODE;
constexpr std::uint32_t UP = WIN_KEYEVENTF_UNICODE | WIN_KEYEVENTF_KEYUP;
const UnicodeInput ENTER_DOWN{WIN_VK_RETURN, 0, 0};
const UnicodeInput ENTER_UP{WIN_VK_RETURN, 0, WIN_KEYEVENTF_KEYUP};

UnicodeInput down(std::uint16_t unit) { return {0, unit, U}; }
UnicodeInput up(std::uint16_t unit) { return {0, unit, UP}; }

TEST(BuildUnicodeInputs, RecordsForLineBreaksSurrogatesAndPlainUnits) {
  struct Case {
    const char* name;
    std::u32string text;
    std::vector<UnicodeInput> want;
  };
  // CR LF is one Enter, but LF CR is two, since only a LF right after a CR is joined to it.
  // U+1F600 less 0x10000 is 0xF600: its top ten bits, 0x3D, give 0xD83D and its low ten, 0x200,
  // give 0xDE00.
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

// 4 for Unicode plus 2 for key up.
TEST(BuildUnicodeInputs, UpRecordsCarryFlagsSix) { EXPECT_EQ(UP, 6u); }

}  // namespace
}  // namespace quenderlin::input
