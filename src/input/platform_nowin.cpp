// What the input layer does on systems other than Windows, where it differs.
#include "input/clipboard_paste.hpp"
#include "input/text_injector.hpp"
#include "input/typing_target.hpp"

namespace quenderlin::input {

TypeTextMethod platform_type_text() { return type_text_via_clipboard; }

std::string active_window_title() noexcept { return {}; }

// Keys reach every window of the session here: nothing to check before typing.
TargetReader platform_target_reader() { return {}; }

}  // namespace quenderlin::input
