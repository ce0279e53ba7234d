// The decision whether keys would reach the foreground window (Windows drops them silently for
// an elevated window or a locked desktop).
#include "input/typing_target.hpp"

#include <gtest/gtest.h>

namespace quenderlin::input {
namespace {

// The levels are ordered numbers, so "higher" is a plain comparison: MEDIUM may type into LOW, but
// not into HIGH.
constexpr std::uint32_t LOW = 0x1000, MEDIUM = 0x2000, HIGH = 0x3000, SYSTEM = 0x4000;

// An empty level means it could not be read, and level_error then says why; with both levels given
// the error stays empty.
TypingTarget on_users_desktop(std::optional<std::uint32_t> own, std::optional<std::uint32_t> window,
                              std::string level_error = {}) {
  TypingTarget target;
  target.desktop = InputDesktop::users;
  target.desktop_name = "Default";
  target.has_window = true;
  target.own_level = own;
  target.window_level = window;
  target.level_error = std::move(level_error);
  return target;
}

TEST(TypingTarget, Decisions) {
  // Has a desktop name, which the refusal quotes; the next one has none and so gets the wording
  // for a desktop that cannot be opened.
  TypingTarget locked;
  locked.desktop = InputDesktop::other;
  locked.desktop_name = "Winlogon";
  TypingTarget secure_unopened;  // the secure desktop refuses to be opened
  secure_unopened.desktop = InputDesktop::other;
  // The levels are known and equal, so the log must speak of the desktop alone.
  TypingTarget desktop_unknown = on_users_desktop(MEDIUM, MEDIUM);
  desktop_unknown.desktop = InputDesktop::unknown;
  desktop_unknown.desktop_error = "OpenInputDesktop failed (error 87)";
  // Without a window there is no level to compare: both are empty and no error is set, yet this
  // must not be logged as an unknown level.
  TypingTarget no_window = on_users_desktop(std::nullopt, std::nullopt);
  no_window.has_window = false;
  // The desktop keeps the value a new target starts with, which must be judged as unknown. Both
  // notes are then joined by "; " before a single "-> typing anyway".
  TypingTarget nothing_known;
  nothing_known.desktop_error = "OpenInputDesktop failed (error 1)";
  nothing_known.has_window = true;
  nothing_known.level_error = "process 4: OpenProcess failed (error 5)";

  // Only known facts refuse: another desktop, or a window level above the program's own. Whatever
  // could not be read is typed into with a note, and an empty log means there was nothing to say.
  const struct {
    const char* name;
    TypingTarget target;
    bool type;
    std::string log;
  } cases[] = {
      {"same level", on_users_desktop(MEDIUM, MEDIUM), true, ""},
      {"lower level", on_users_desktop(MEDIUM, LOW), true, ""},
      {"both elevated", on_users_desktop(HIGH, HIGH), true, ""},
      {"higher level", on_users_desktop(MEDIUM, HIGH), false,
       "typing refused: the foreground window runs at a higher integrity level (High) than this program (Medium); "
       "run both at the same level"},
      {"system window", on_users_desktop(HIGH, SYSTEM), false,
       "typing refused: the foreground window runs at a higher integrity level (System) than this program (High); "
       "run both at the same level"},
      {"window's level unknown", on_users_desktop(MEDIUM, std::nullopt, "process 4242: OpenProcess failed (error 5)"),
       true, "integrity level unknown (process 4242: OpenProcess failed (error 5)) -> typing anyway"},
      {"own level unknown", on_users_desktop(std::nullopt, MEDIUM, "this program: OpenProcessToken failed (error 5)"),
       true, "integrity level unknown (this program: OpenProcessToken failed (error 5)) -> typing anyway"},
      {"locked desktop", locked, false,
       "typing refused: the input desktop is \"Winlogon\", not the user's (locked, or a UAC prompt)"},
      {"secure desktop not opened", secure_unopened, false,
       "typing refused: the input desktop cannot be opened (locked, or a UAC prompt)"},
      {"desktop unknown", desktop_unknown, true,
       "input desktop unknown (OpenInputDesktop failed (error 87)) -> typing anyway"},
      {"no foreground window", no_window, true, ""},
      {"nothing known", nothing_known, true,
       "input desktop unknown (OpenInputDesktop failed (error 1)); integrity level unknown (process 4: OpenProcess "
       "failed (error 5)) -> typing anyway"},
  };
  for (const auto& c : cases) {
    // The verdict is built from the facts alone, with no system call in the test, so Windows
    // situations can be judged on any platform.
    const TargetVerdict verdict = judge_typing_target(c.target);
    EXPECT_EQ(verdict.type, c.type) << c.name;
    EXPECT_EQ(verdict.log, c.log) << c.name;
  }
}

TEST(TypingTarget, LevelNames) {
  EXPECT_EQ(integrity_level_name(0x2000), "Medium");
  EXPECT_EQ(integrity_level_name(0x2100), "Medium Plus");
  // Only exact values have names: 0x3001 is not rounded down to High but shown in hex.
  EXPECT_EQ(integrity_level_name(0x3001), "0x3001");
}

}  // namespace
}  // namespace quenderlin::input
