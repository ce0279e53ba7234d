#include "input/terminal_windows.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"
#include "input/clipboard_paste.hpp"
#include "input/sendinput_typing.hpp"

namespace quenderlin::input {
namespace {

using testing::FakeClipboard;
using testing::FakeKeyboard;
using testing::Recorder;
using testing::text_content;
using Events = std::vector<std::string>;

TEST(TerminalWindows, KnownByEitherHalfOfTheClassInAnyCase) {
  struct Case {
    std::vector<std::string> classes;
    bool terminal;
  };
  const std::vector<Case> cases = {
      {{"xterm", "XTerm"}, true},
      {{"urxvt", "URxvt"}, true},
      {{"gnome-terminal-server", "Gnome-terminal"}, true},
      {{"konsole", "konsole"}, true},
      {{"xfce4-terminal", "Xfce4-terminal"}, true},
      {{"footclient", "foot"}, true},
      {{"Alacritty", "Alacritty"}, true},
      {{"kitty", "kitty"}, true},
      {{"org.wezfurlong.wezterm", "org.wezfurlong.wezterm"}, true},
      {{"tilix", "Tilix"}, true},
      {{"terminator", "Terminator"}, true},
      {{"st-256color", "St"}, true},
      {{"ConsoleWindowClass"}, true},
      {{"CASCADIA_HOSTING_WINDOW_CLASS"}, true},
      {{"scratchpad", "XTerm"}, true},  // xterm -name scratchpad: the class half is enough
      {{"emacs", "Emacs"}, false},
      {{"receiver", "receiver"}, false},
      {{"gedit", "Gedit"}, false},
      {{"xterm2", "Xterm2"}, false},
      {{"terminal"}, false},
      {{"", ""}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.classes.empty() ? "(none)" : c.classes.front();
    EXPECT_EQ(is_terminal_window(c.classes), c.terminal) << name;
  }
}

TEST(TerminalWindows, EveryRowOfTheTableIsRecognised) {
  for (const TerminalEmulator& terminal : TERMINAL_EMULATORS) {
    for (const std::string_view name : terminal.window_classes) {
      if (!name.empty()) {
        EXPECT_TRUE(is_terminal_window({std::string(name)})) << terminal.program;
      }
    }
  }
}

// A terminal passes Control+V on as a ^V: it gets the phrase key by key on both platform paths,
// the clipboard untouched and nothing in the typing log, since nothing failed.
TEST(TerminalWindows, TerminalGetsThePhraseKeyByKeyOnEveryPath) {
  const Events per_character = {"type é", "pause 8", "type \n", "pause 8", "type 😀", "pause 8", "finish typing"};
  Recorder rec;
  FakeKeyboard keyboard{rec};
  keyboard.window_classes = {"xterm", "XTerm"};
  FakeClipboard clipboard{rec};
  clipboard.content = text_content("what the user copied");
  TypingContext tools{keyboard, &clipboard, rec.pause(), rec.clock(), rec.log()};

  type_text_via_clipboard("é\n😀", tools);
  EXPECT_EQ(rec.events, per_character);
  EXPECT_EQ(clipboard.content.text, "what the user copied");

  rec.events.clear();
  keyboard.window_classes = {"CASCADIA_HOSTING_WINDOW_CLASS"};
  type_text_via_sendinput(
      "é\n😀", [&rec](const std::u32string&) { rec.events.push_back("sendinput"); }, tools);
  EXPECT_EQ(rec.events, per_character);
}

// A window that cannot be told (no focus, no class) is no terminal where the lookup is the
// platform's own (X11): the clipboard path as ever. Where the lookup asks another process that
// may not answer (KWin), the phrase is typed key by key instead: a ^V would be lost silently.
TEST(TerminalWindows, UnknownFocusPastesOnlyWhereTheKeyboardSaysSo) {
  for (const bool unknown_is_terminal : {false, true}) {
    Recorder rec;
    FakeKeyboard keyboard{rec};
    keyboard.window_classes = {};
    keyboard.unknown_is_terminal = unknown_is_terminal;
    FakeClipboard clipboard{rec};
    TypingContext tools{keyboard, &clipboard, rec.pause(), rec.clock(), rec.log()};
    type_text_via_clipboard("hi", tools);
    if (unknown_is_terminal) {
      EXPECT_TRUE(rec.matching("press ").empty());
      EXPECT_EQ(rec.matching("type "), (Events{"type h", "type i"}));
    } else {
      EXPECT_EQ(rec.matching("press "), (Events{"press control", "press v"}));
      EXPECT_TRUE(rec.matching("type ").empty());
    }
  }
}

}  // namespace
}  // namespace quenderlin::input
