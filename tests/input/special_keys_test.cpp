/*
 * Checks that a key name sent as text leads to one press and one release of that key, and that an
 * unknown name is refused without touching the keyboard. A failure of the keyboard itself comes
 * out as an exception, not as a refusal.
 */
#include "input/special_keys.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace quenderlin::input {
namespace {

using testing::FakeKeyboard;
using testing::Recorder;

TEST(SendKey, NamesMatchInAnyCaseAndNothingElse) {
  struct Case {
    std::string name;
    const char* pressed;  // null: refused
  };
  // The dotless i upper-cases to I, so that spelling matches RIGHT; the long s upper-cases to S
  // and makes BACKSPACES, which is no key. Blanks and line breaks are not trimmed. Control and v
  // exist as keys but cannot be asked for by name.
  const std::vector<Case> cases = {
      {"enter", "enter"},  {"Enter", "enter"},      {"ENTER", "enter"},           {"backspace", "backspace"},
      {"Tab", "tab"},      {"escape", "escape"},    {"DELETE", "delete"},         {"up", "up"},
      {"Down", "down"},    {"left", "left"},        {"RIGHT", "right"},           {"home", "home"},
      {"end", "end"},      {"r\u0131ght", "right"}, {"backspace\u017F", nullptr}, {"ESC", nullptr},
      {"RETURN", nullptr}, {"SPACE", nullptr},      {" enter", nullptr},          {"enter ", nullptr},
      {"", nullptr},       {"ENTER\n", nullptr},    {"\xff\xfe", nullptr},        {"CONTROL", nullptr},
      {"V", nullptr},
  };
  for (const Case& c : cases) {
    Recorder rec;
    FakeKeyboard keyboard{rec};
    const bool pressed = send_key(c.name, keyboard);
    EXPECT_EQ(pressed, c.pressed != nullptr) << c.name;
    const std::vector<std::string> want =
        c.pressed ? std::vector<std::string>{std::string("press ") + c.pressed, std::string("release ") + c.pressed}
                  : std::vector<std::string>{};
    EXPECT_EQ(rec.events, want) << c.name;
  }
}

TEST(SendKey, FailureOfTheSynthesiserReachesTheCallerWithTheKeyUp) {
  for (const std::string refused : {"press enter", "release enter"}) {
    Recorder rec;
    FakeKeyboard keyboard{rec};
    // Either refusal leaves the key down in the fake, so it must be released after a failed press
    // and released again after a failed release.
    keyboard.refuse_once = {refused};
    EXPECT_THROW(send_key("enter", keyboard), InputError) << refused;
    EXPECT_TRUE(keyboard.down.empty()) << refused;
  }
}

}  // namespace
}  // namespace quenderlin::input
