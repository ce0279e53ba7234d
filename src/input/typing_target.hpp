#pragma once
// Whether typed keys would reach the window that has the focus. Windows drops input, without an
// error, that goes to a window of a process running at a higher integrity level than the sender
// (User Interface Privilege Isolation: an elevated program), and all input while the input
// desktop is not the user's (the lock screen, a UAC prompt on the secure desktop). SendInput then
// reports every event as inserted, so typing would claim a success that never happened. The
// decision below is plain logic over what the platform could find out; the platform half
// (typing_target_win32.cpp) only reads those facts.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quenderlin::input {

enum class InputDesktop {
  users,    // the desktop this program runs on: keys reach its windows
  other,    // another one (Winlogon: locked, or a UAC prompt), or one we may not open
  unknown,  // could not be told
};

// What could be read about the target just before typing.
struct TypingTarget {
  InputDesktop desktop = InputDesktop::unknown;
  std::string desktop_name;                   // the input desktop's name when it is known
  std::string desktop_error;                  // why it is unknown
  bool has_window = false;                    // a foreground window that belongs to some process
  std::optional<std::uint32_t> own_level;     // integrity levels: the mandatory label's RID
  std::optional<std::uint32_t> window_level;  // of the foreground window's process
  std::string level_error;                    // why a level is unknown
};

struct TargetVerdict {
  bool type = true;
  std::string log;  // a line for the typing log; empty when there is nothing to note
};

// Refuses a target that Windows would silently keep the keys from; a target that cannot be told
// is typed into, with a note. Never names the text.
TargetVerdict judge_typing_target(const TypingTarget& target);

// "Low", "Medium", "High", "System" and the like for an integrity RID; else its hex value.
std::string integrity_level_name(std::uint32_t rid);

// Reads the target's facts now; never fails (what cannot be read stays unknown).
using TargetReader = std::function<TypingTarget()>;

// The platform's reader; empty where there is nothing to check (every system but Windows).
TargetReader platform_target_reader();

}  // namespace quenderlin::input
