#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "input/injector.hpp"
#include "input/typing_context.hpp"
#include "input/typing_target.hpp"

namespace quenderlin::input {

// type_text's first method with its fallback; which one depends on the platform.
using TypeTextMethod = std::function<void(const std::string& text, TypingContext& tools)>;

// The one-call SendInput injection on Windows, the clipboard path everywhere else.
TypeTextMethod platform_type_text();

// The title of the top-level foreground window (UTF-8), or empty text; never fails. Empty on
// every system but Windows.
std::string active_window_title() noexcept;

// The real injector: owns the process-wide keyboard and the clipboard handle. Phrases and keys
// go in one at a time, whichever thread asks. With a target reader (Windows), a phrase or key
// that the system would silently keep from the foreground window is refused before anything is
// typed: it fails as a failed typing does, with the reason in the typing log.
class TextInjector : public Injector {
 public:
  TextInjector(std::unique_ptr<Keyboard> keyboard, std::shared_ptr<Clipboard> clipboard, TypeTextMethod method,
               Pause pause, base::SecondsClock now, LogLine log, std::string console_line = {},
               TargetReader target = {});

  void type_text(const std::string& text) override;
  bool send_key(const std::string& name) override;
  std::string active_window_title() override;
  bool has_display() const override;
  std::string console_line() const override;

 private:
  void require_reachable_target();  // throws InputError "TypingRefused"

  std::mutex typing_;  // held around each phrase and key
  std::unique_ptr<Keyboard> keyboard_;
  std::shared_ptr<Clipboard> clipboard_;
  TypeTextMethod method_;
  TypingContext tools_;
  std::string console_line_;
  TargetReader target_;
};

// The platform's injector over the process-wide keyboard, logging to "type.log" in
// `config_dir`; `clipboard` may be null (no GUI toolkit or no display), and then the clipboard
// path fails at once.
std::unique_ptr<Injector> make_injector(std::shared_ptr<Clipboard> clipboard, const std::filesystem::path& config_dir);

// What console mode prints once when the keyboard synthesiser found no display, so that a user
// who started it over SSH knows why nothing will be typed. Ends in a line break.
std::string no_display_line();

}  // namespace quenderlin::input
