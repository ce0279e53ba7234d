#include "input/sendinput_typing.hpp"

#include "input/char_typing.hpp"

namespace quenderlin::input {

void type_text_via_sendinput(const std::string& text, const UnicodeTyper& type_unicode_win, TypingTools& tools) {
  if (text.empty()) return;
  const std::u32string chars = decode_utf8(text);
  for (int n = 0; n < SENDINPUT_ATTEMPTS; ++n) {
    try {
      type_unicode_win(chars);
      return;
    } catch (...) {
      tools.log("sendinput attempt " + std::to_string(n) + " failed: " + describe_error(std::current_exception()));
    }
    tools.pause(SENDINPUT_RETRY_PAUSE);
  }
  tools.log("sendinput gave up -> char typing");
  type_chars(chars, tools);
}

}  // namespace quenderlin::input
