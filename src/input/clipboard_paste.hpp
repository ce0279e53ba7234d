#pragma once

#include <string>

#include "input/typing_context.hpp"

namespace quenderlin::input {

// Writes text and gives true once a read-back equals it, false when `timeout` seconds have passed
// since the start. At least one write and one read-back always happen.
bool clipboard_put(const std::string& text, TypingContext& tools, double timeout = CLIPBOARD_CONFIRM_TIMEOUT);

// The paste keystroke: Control+V, with 20 ms after each press and none between the releases.
// Every key it pressed is released however it ends, a failure included.
void paste_hotkey(TypingContext& tools);

// The clipboard path: save what the clipboard holds, put the text there, paste it once the
// write is confirmed, and after 150 ms put the saved content back. Throws an InputError when
// there is no clipboard or the write was not confirmed; a failing keystroke passes through.
void paste_via_clipboard(const std::string& text, TypingContext& tools);

// type_text on systems other than Windows: the clipboard path, and per-character typing when it
// fails in any way. A terminal emulator gets per-character typing at once.
void type_text_via_clipboard(const std::string& text, TypingContext& tools);

}  // namespace quenderlin::input
