#include "input/text_injector.hpp"

#include "input/special_keys.hpp"
#include "input/window_title.hpp"

namespace quenderlin::input {

TextInjector::TextInjector(std::unique_ptr<Keyboard> keyboard, std::shared_ptr<Clipboard> clipboard,
                           TypeTextMethod method, Pause pause, base::SecondsClock now, LogLine log)
    : keyboard_(std::move(keyboard)),
      clipboard_(std::move(clipboard)),
      method_(std::move(method)),
      tools_{*keyboard_, clipboard_.get(), std::move(pause), std::move(now), std::move(log)} {}

void TextInjector::type_text(const std::string& text) { method_(text, tools_); }

bool TextInjector::send_key(const std::string& name) { return input::send_key(name, *keyboard_); }

std::string TextInjector::active_window_title() { return input::active_window_title(); }

bool TextInjector::has_display() const { return keyboard_->has_display(); }

}  // namespace quenderlin::input
