#pragma once

#include <functional>
#include <memory>
#include <string>

#include "input/injector.hpp"
#include "input/typing_tools.hpp"

namespace quenderlin::input {

// type_text's first method with its fallback; which one depends on the platform.
using TypeTextMethod = std::function<void(const std::string& text, TypingTools& tools)>;

// The one-call SendInput injection on Windows, the clipboard path everywhere else.
TypeTextMethod platform_type_text();

// The real injector: owns the process-wide keyboard and the clipboard handle.
class TextInjector : public Injector {
 public:
  TextInjector(std::unique_ptr<Keyboard> keyboard, std::shared_ptr<Clipboard> clipboard, TypeTextMethod method,
               Pause pause, base::SecondsClock now, LogLine log);

  void type_text(const std::string& text) override;
  bool send_key(const std::string& name) override;
  std::string active_window_title() override;
  bool has_display() const override;

 private:
  std::unique_ptr<Keyboard> keyboard_;
  std::shared_ptr<Clipboard> clipboard_;
  TypeTextMethod method_;
  TypingTools tools_;
};

}  // namespace quenderlin::input
