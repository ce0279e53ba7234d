/*
 * Types a phrase by injecting it whole, with key-by-key typing as the way out. The text is decoded
 * once; a focused terminal goes straight to type_chars, while other windows get up to
 * SENDINPUT_ATTEMPTS calls of the sender before the same fallback. The event list is plain data:
 * line breaks are reduced to LF first, then characters become down and up pairs.
 */
#include "input/sendinput_typing.hpp"

#include <algorithm>

#include "input/char_typing.hpp"
#include "input/terminal_windows.hpp"

namespace quenderlin::input {
namespace {

std::u32string normalise_line_breaks(const std::u32string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r') {
      out.push_back(U'\n');
      // Skips the LF of a CR LF pair, so that it gives one Enter and not two; the bounds test
      // covers a CR at the very end.
      if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void append_unit(std::vector<UnicodeInput>& out, std::uint16_t unit) {
  out.push_back({0, unit, WIN_KEYEVENTF_UNICODE});
  out.push_back({0, unit, WIN_KEYEVENTF_UNICODE | WIN_KEYEVENTF_KEYUP});
}

}  // namespace

std::vector<UnicodeInput> build_unicode_inputs(const std::u32string& text) {
  std::vector<UnicodeInput> out;
  for (const char32_t c : normalise_line_breaks(text)) {
    if (c == U'\n') {
      out.push_back({WIN_VK_RETURN, 0, 0});
      out.push_back({WIN_VK_RETURN, 0, WIN_KEYEVENTF_KEYUP});
    } else if (c <= 0xFFFF) {
      append_unit(out, static_cast<std::uint16_t>(c));
    } else {
      // For U+1F600, v is 0xF600: its upper bits give 0xD83D and its low ten bits 0xDE00.
      const std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000;
      append_unit(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      append_unit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

// If 3 records went in of a down, a up, Enter down, Enter up, only Enter is still held and its
// key-up is returned.
std::vector<UnicodeInput> releases_after_short_count(const std::vector<UnicodeInput>& sent, std::size_t inserted) {
  std::vector<UnicodeInput> held;  // downs not yet lifted, oldest first
  for (std::size_t i = 0; i < inserted && i < sent.size(); ++i) {
    UnicodeInput key = sent[i];
    const bool up = (key.dwFlags & WIN_KEYEVENTF_KEYUP) != 0;
    // With the key-up bit cleared, an up compares equal to its own down, which is how find pairs
    // the two.
    key.dwFlags &= ~WIN_KEYEVENTF_KEYUP;
    if (!up) {
      held.push_back(key);
    } else if (const auto found = std::find(held.begin(), held.end(), key); found != held.end()) {
      held.erase(found);
    }
  }
  for (UnicodeInput& key : held) key.dwFlags |= WIN_KEYEVENTF_KEYUP;
  return held;
}

void type_text_via_sendinput(const std::string& text, const UnicodeTyper& type_unicode_win, TypingContext& tools) {
  if (text.empty()) return;
  const std::u32string chars = decode_utf8(text);
  if (focus_is_terminal(tools.keyboard)) {
    type_chars(chars, tools);  // a terminal gets the phrase key by key, as on X11
    return;
  }
  for (int n = 0; n < SENDINPUT_ATTEMPTS; ++n) {
    try {
      type_unicode_win(chars);
      return;
    } catch (...) {
      tools.log("sendinput attempt " + std::to_string(n) + " failed: " + describe_error(std::current_exception()));
    }
    // Also runs after the last failed attempt, so the fallback starts after a pause too.
    tools.pause(SENDINPUT_RETRY_PAUSE);
  }
  tools.log("sendinput gave up -> char typing");
  // Outside the try: a failure of this last resort goes to the caller.
  type_chars(chars, tools);
}

}  // namespace quenderlin::input
