#pragma once

#include <functional>
#include <string>

#include "input/typing_tools.hpp"

namespace quenderlin::input {

// type_unicode_win: the whole text in one SendInput call; throws an InputError when fewer
// events were inserted than sent.
using UnicodeTyper = std::function<void(const std::u32string& text)>;

// Builds the event list for text and sends it in one SendInput call; nothing for an empty list.
// Throws an InputError ("WindowsError") with the error code and its system message when fewer
// events were inserted than sent. Windows only.
void type_unicode_win(const std::u32string& text);

// type_text on Windows: two attempts of the one-call injection, 30 ms after each failed one,
// then per-character typing of the text as received.
void type_text_via_sendinput(const std::string& text, const UnicodeTyper& type_unicode_win, TypingTools& tools);

}  // namespace quenderlin::input
