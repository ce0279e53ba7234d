/*
 * Decides from facts already read whether typing may go ahead, and words the line for the typing
 * log. A foreign input desktop refuses at once; after that a foreground window at a higher
 * integrity level refuses. Facts that could not be read do not block: they collect as notes and
 * the verdict stays positive.
 */
#include "input/typing_target.hpp"

#include <array>
#include <cstdio>
#include <utility>

namespace quenderlin::input {
namespace {

constexpr std::array<std::pair<std::uint32_t, const char*>, 7> LEVEL_NAMES{{
    {0x0000, "Untrusted"},
    {0x1000, "Low"},
    {0x2000, "Medium"},
    {0x2100, "Medium Plus"},
    {0x3000, "High"},
    {0x4000, "System"},
    {0x5000, "Protected Process"},
}};

std::string desktop_refusal(const TypingTarget& target) {
  const std::string which =
      target.desktop_name.empty() ? "cannot be opened" : "is \"" + target.desktop_name + "\", not the user's";
  return "typing refused: the input desktop " + which + " (locked, or a UAC prompt)";
}

std::string level_refusal(std::uint32_t window, std::uint32_t own) {
  return "typing refused: the foreground window runs at a higher integrity level (" + integrity_level_name(window) +
         ") than this program (" + integrity_level_name(own) + "); run both at the same level";
}

}  // namespace

std::string integrity_level_name(std::uint32_t rid) {
  // Matches exact values, so 0x2000 gives "Medium" while 0x2010 falls through to the text
  // "0x2010".
  for (const auto& [value, name] : LEVEL_NAMES) {
    if (value == rid) return name;
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04x", static_cast<unsigned>(rid));
  return hex;
}

TargetVerdict judge_typing_target(const TypingTarget& target) {
  if (target.desktop == InputDesktop::other) return {false, desktop_refusal(target)};
  std::string notes;
  if (target.desktop == InputDesktop::unknown) notes = "input desktop unknown (" + target.desktop_error + ")";
  if (target.has_window) {
    if (target.own_level && target.window_level) {
      // Equal levels pass: Medium (0x2000) may type into Medium, but not into High (0x3000).
      if (*target.window_level > *target.own_level)
        return {false, level_refusal(*target.window_level, *target.own_level)};
    } else {
      // The desktop may already have left a note, so the two are joined with a semicolon.
      if (!notes.empty()) notes += "; ";
      notes += "integrity level unknown (" + target.level_error + ")";
    }
  }
  if (notes.empty()) return {true, {}};
  return {true, notes + " -> typing anyway"};
}

}  // namespace quenderlin::input
