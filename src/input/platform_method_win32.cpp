/*
 * Binds type_unicode_win as the sender, leaving callers a method of text and tools.
 */
#include "input/sendinput_typing.hpp"
#include "input/text_injector.hpp"

namespace quenderlin::input {

TypeTextMethod platform_type_text() {
  return [](const std::string& text, TypingTools& tools) { type_text_via_sendinput(text, type_unicode_win, tools); };
}

}  // namespace quenderlin::input
