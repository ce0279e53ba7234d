#include "input/focused_app.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes.hpp"
#include "input/clipboard_paste.hpp"

namespace quenderlin::input {
namespace {

using testing::FakeClipboard;
using testing::FakeKeyboard;
using testing::Recorder;
using testing::text_content;

// A lookup that answers from a list the test sets, or throws.
class FakeFocusedApp : public FocusedApp {
 public:
  explicit FakeFocusedApp(std::vector<std::string>* answer) : answer_(answer) {}
  std::vector<std::string> names() override {
    if (answer_ == nullptr) throw std::runtime_error("the compositor went away");
    return *answer_;
  }

 private:
  std::vector<std::string>* answer_;
};

std::unique_ptr<FocusedApp> fake(std::vector<std::string>* answer) { return std::make_unique<FakeFocusedApp>(answer); }

TEST(FocusedApp, AllOfGivesEveryKnownNameInOrderAndSkipsALookupThatFails) {
  std::vector<std::string> native{"foot"}, none, xwayland{"xterm", "XTerm"};
  std::vector<std::unique_ptr<FocusedApp>> lookups;
  lookups.push_back(fake(&native));
  lookups.push_back(fake(nullptr));
  lookups.push_back(fake(&none));
  lookups.push_back(fake(&xwayland));
  EXPECT_EQ(all_of(std::move(lookups))->names(), (std::vector<std::string>{"foot", "xterm", "XTerm"}));
  EXPECT_TRUE(all_of({})->names().empty());
}

// The lookup decides the terminal rule in place of the keyboard; everything else goes on to the
// keyboard as it was.
TEST(FocusedApp, KeyboardWithALookupTypesForATerminalPerCharacterAndPastesElsewhere) {
  Recorder rec;
  auto inner = std::make_unique<FakeKeyboard>(rec);
  inner->window_classes = {};  // a Wayland synthesiser sees no windows
  std::vector<std::string> focused{"foot"};
  const std::unique_ptr<Keyboard> keyboard = with_focused_app(std::move(inner), fake(&focused));
  FakeClipboard clipboard{rec};
  clipboard.content = text_content("what the user copied");
  TypingContext tools{*keyboard, &clipboard, rec.pause(), rec.clock(), rec.log()};

  type_text_via_clipboard("ü", tools);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"type ü", "pause 8", "finish typing"}));

  rec.events.clear();
  focused = {"org.gnome.TextEditor"};
  type_text_via_clipboard("ü", tools);
  EXPECT_FALSE(rec.matching("press control").empty()) << "pasted with Control+V";
  EXPECT_TRUE(rec.matching("type ").empty());
}

TEST(FocusedApp, ALookupThatThrowsLeavesTheFocusUnknown) {
  Recorder rec;
  const std::unique_ptr<Keyboard> keyboard = with_focused_app(std::make_unique<FakeKeyboard>(rec), fake(nullptr));
  EXPECT_TRUE(keyboard->focused_window_classes().empty());
}

// What an unknown window is taken for stays the keyboard's to say (the portal's: a terminal).
TEST(FocusedApp, TheKeyboardStillDecidesWhatAnUnknownWindowIs) {
  for (const bool unknown_is_terminal : {false, true}) {
    Recorder rec;
    auto inner = std::make_unique<FakeKeyboard>(rec);
    inner->unknown_is_terminal = unknown_is_terminal;
    const std::unique_ptr<Keyboard> keyboard = with_focused_app(std::move(inner), fake(nullptr));
    EXPECT_EQ(keyboard->unknown_window_is_terminal(), unknown_is_terminal);
  }
}

}  // namespace
}  // namespace quenderlin::input
