#pragma once

#include <string>

#include "input/typing_context.hpp"

namespace quenderlin::input {

// The code points of UTF-8 text; an ill-formed sequence becomes U+FFFD.
std::u32string decode_utf8(const std::string& text);

// The last resort: each character through the keyboard synthesiser, 8 ms after each one (the
// last one too). Line breaks are passed on as they are. A failure is not caught.
void type_chars(const std::u32string& text, TypingContext& tools);

}  // namespace quenderlin::input
