/*
 * Makes pasting through the clipboard this platform's way to enter text.
 */
#include "input/clipboard_paste.hpp"
#include "input/text_injector.hpp"

namespace quenderlin::input {

TypeTextMethod platform_type_text() { return type_text_via_clipboard; }

}  // namespace quenderlin::input
