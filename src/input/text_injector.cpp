#include "input/text_injector.hpp"

#include <thread>

#include "input/special_keys.hpp"
#include "input/type_log.hpp"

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

std::unique_ptr<Injector> make_injector(std::shared_ptr<Clipboard> clipboard, const std::filesystem::path& config_dir) {
  const std::filesystem::path log_file = config_dir / TYPE_LOG;
  return std::make_unique<TextInjector>(
      make_keyboard(), std::move(clipboard), platform_type_text(),
      [](milliseconds pause) { std::this_thread::sleep_for(pause); }, base::steady_seconds,
      [log_file](const std::string& msg) { type_log(log_file, msg); });
}

std::string no_display_line() {
  return "  [input] no display could be opened: phrases and keys will not be typed into any window\n";
}

}  // namespace quenderlin::input
