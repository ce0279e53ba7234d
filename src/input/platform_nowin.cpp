// What the input layer does on systems other than Windows, where it differs.
#include "input/clipboard_paste.hpp"
#include "input/text_injector.hpp"

namespace quenderlin::input {

TypeTextMethod platform_type_text() { return type_text_via_clipboard; }

std::string active_window_title() noexcept { return {}; }

}  // namespace quenderlin::input
