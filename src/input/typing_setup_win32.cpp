/*
 * On Windows, uses the default keyboard and the caller's clipboard, ignoring the config directory.
 */
#include "input/typing_setup.hpp"

namespace quenderlin::input {

PlatformTyping platform_typing(std::shared_ptr<Clipboard> gui_clipboard, const std::filesystem::path&) {
  return {make_keyboard(), std::move(gui_clipboard), {}};
}

}  // namespace quenderlin::input
