/*
 * Puts one lock and one target check in front of the platform's typing method. A phrase or a known
 * key takes the lock, has its target judged and then goes to the method or the keyboard. A failed
 * phrase is logged if there is a display, and rethrown either way. make_injector wires the
 * platform's devices, a real sleep, the clock and the log file into this class.
 */
#include "input/text_injector.hpp"

#include <thread>

#include "input/special_keys.hpp"
#include "input/type_log.hpp"
#include "input/typing_setup.hpp"

namespace quenderlin::input {

// tools_ holds a reference to *keyboard_ and a raw clipboard pointer, so both owners must stay
// declared before it in the class: declaration order, not this list, sets the order of
// initialisation. The keyboard must not be null, the clipboard may be.
TextInjector::TextInjector(std::unique_ptr<Keyboard> keyboard, std::shared_ptr<Clipboard> clipboard,
                           TypeTextMethod method, Pause pause, base::SecondsClock now, LogLine log,
                           std::string console_line, TargetReader target)
    : keyboard_(std::move(keyboard)),
      clipboard_(std::move(clipboard)),
      method_(std::move(method)),
      tools_{*keyboard_, clipboard_.get(), std::move(pause), std::move(now), std::move(log)},
      console_line_(std::move(console_line)),
      target_(std::move(target)) {}

void TextInjector::require_reachable_target() {
  if (!target_) return;
  const TargetVerdict verdict = judge_typing_target(target_());
  // Logged before the verdict is acted on, so a target that is accepted can leave a line too.
  if (!verdict.log.empty()) tools_.log(verdict.log);
  if (!verdict.type) throw InputError("TypingRefused", verdict.log);
}

void TextInjector::type_text(const std::string& text) {
  std::lock_guard lock(typing_);
  // Stays outside the try, so that a refusal is logged once and not again as failed char typing.
  require_reachable_target();
  try {
    method_(text, tools_);
  } catch (...) {
    // Even the last resort failed. A session without a display was announced at start-up; any
    // other failure (a character the layout lacks, a refused portal, a compositor gone) is noted.
    if (keyboard_->has_display()) tools_.log("char typing failed: " + describe_error(std::current_exception()));
    throw;
  }
}

bool TextInjector::send_key(const std::string& name) {
  std::lock_guard lock(typing_);
  // An unknown name skips the check and simply gets false below, with no refusal thrown or logged
  // for a key that would not be pressed.
  if (find_special_key(name)) require_reachable_target();
  return input::send_key(name, *keyboard_);
}

// Without the qualifier this method would call itself without end.
std::string TextInjector::active_window_title() { return input::active_window_title(); }

bool TextInjector::has_display() const { return keyboard_->has_display(); }

std::string TextInjector::console_line() const {
  if (!keyboard_->has_display()) return no_display_line();
  return console_line_;
}

std::unique_ptr<Injector> make_injector(std::shared_ptr<Clipboard> clipboard, const std::filesystem::path& config_dir) {
  // The log lambda keeps its own copy of this path, because it outlives this call and the
  // config_dir reference.
  const std::filesystem::path log_file = config_dir / TYPE_LOG;
  PlatformTyping typing = platform_typing(std::move(clipboard), config_dir);
  return std::make_unique<TextInjector>(
      std::move(typing.keyboard), std::move(typing.clipboard), platform_type_text(),
      [](milliseconds pause) { std::this_thread::sleep_for(pause); }, base::steady_seconds,
      [log_file](const std::string& msg) { type_log(log_file, msg); }, std::move(typing.console_line),
      platform_target_reader());
}

std::string no_display_line() {
  return "  [input] no display could be opened: phrases and keys will not be typed into any window\n";
}

}  // namespace quenderlin::input
