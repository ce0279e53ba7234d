#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "input/clipboard.hpp"
#include "input/keyboard.hpp"

namespace quenderlin::input {

// Who types in this session, chosen once at start-up.
struct PlatformTyping {
  std::unique_ptr<Keyboard> keyboard;
  std::shared_ptr<Clipboard> clipboard;  // null: no clipboard that can be trusted here
  std::string console_line;              // names the backend in console mode; may be empty
};

// `gui_clipboard` is the GUI toolkit's clipboard (null without one); a Wayland session does not
// use it, because there a toolkit without a focused window of its own may confirm a write that
// never reached the compositor.
// `config_dir` keeps what a backend remembers between runs (the portal's restore token).
PlatformTyping platform_typing(std::shared_ptr<Clipboard> gui_clipboard, const std::filesystem::path& config_dir);

}  // namespace quenderlin::input
