/*
 * Decodes UTF-8 to code points and sends them to the keyboard one at a time, with begin_typing
 * before the first and finish_typing run by a scope guard.
 */
#include "input/char_typing.hpp"

#include "base/utf8.hpp"

namespace quenderlin::input {
namespace {

// Undoes the synthesiser's temporary changes however the run ends.
class FinishTyping {
 public:
  explicit FinishTyping(Keyboard& keyboard) : keyboard_(keyboard) {}
  ~FinishTyping() {
    // An exception leaving a destructor would terminate the program, so a failing cleanup is
    // swallowed.
    try {
      keyboard_.finish_typing();
    } catch (...) {
    }
  }
  FinishTyping(const FinishTyping&) = delete;
  FinishTyping& operator=(const FinishTyping&) = delete;

 private:
  Keyboard& keyboard_;
};

}  // namespace

std::u32string decode_utf8(const std::string& text) {
  std::u32string out;
  // A code point uses at least one byte, so this is enough room.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(static_cast<char32_t>(base::next_code_point(text, pos)));
  return out;
}

void type_chars(const std::u32string& text, TypingContext& tools) {
  // Made before begin_typing, so that a start that throws halfway is undone too.
  FinishTyping finish(tools.keyboard);
  tools.keyboard.begin_typing(text);
  for (const char32_t c : text) {
    tools.keyboard.type_char(c);
    tools.pause(CHAR_PAUSE);
  }
}

}  // namespace quenderlin::input
