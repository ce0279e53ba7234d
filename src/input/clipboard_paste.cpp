#include "input/clipboard_paste.hpp"

#include <optional>
#include <string>

#include "input/char_typing.hpp"
#include "input/held_key.hpp"
#include "input/terminal_windows.hpp"

namespace quenderlin::input {
namespace {

std::optional<ClipboardContent> save_quietly(Clipboard& clipboard) {
  try {
    return clipboard.save();
  } catch (...) {
    return std::nullopt;
  }
}

// A failure of the write-back is ignored. Only-text content goes back as text, once, exactly as
// it was read; anything richer goes back with every format it had.
void restore_quietly(Clipboard& clipboard, const ClipboardContent& saved) {
  try {
    if (saved.holds_only_text()) {
      clipboard.write_text(saved.text);
    } else {
      clipboard.restore(saved);
    }
  } catch (...) {
  }
}

bool needs_restore(const ClipboardContent& saved, const std::string& text) {
  return saved.text != text || !saved.holds_only_text();
}

}  // namespace

bool clipboard_put(const std::string& text, TypingContext& tools, double timeout) {
  Clipboard& clipboard = *tools.clipboard;
  const double deadline = tools.now() + timeout;
  for (;;) {
    try {
      clipboard.write_text(text);
    } catch (...) {
    }
    try {
      if (clipboard.read_text() == text) return true;
    } catch (...) {
    }
    if (tools.now() >= deadline) return false;
    tools.pause(CLIPBOARD_RETRY_PAUSE);
  }
}

void paste_hotkey(TypingContext& tools) {
  HeldKey control(tools.keyboard, Key::control);
  tools.pause(MODIFIER_PAUSE);
  HeldKey v(tools.keyboard, Key::v);
  tools.pause(MODIFIER_PAUSE);
  v.release();
  control.release();
}

void paste_via_clipboard(const std::string& text, TypingContext& tools) {
  if (tools.clipboard == nullptr) throw InputError("ClipboardError", "no clipboard in this session");
  const std::optional<ClipboardContent> saved = save_quietly(*tools.clipboard);
  if (!clipboard_put(text, tools)) throw InputError("ClipboardError", CLIPBOARD_NOT_CONFIRMED);
  paste_hotkey(tools);
  tools.pause(RESTORE_WAIT);
  if (!saved || !needs_restore(*saved, text)) return;
  // A target that is busy when the keystroke comes asks for the text later; put back before
  // that, the earlier content would be what it pastes.
  if (tools.clipboard->wait_for_paste(PASTE_FETCH_WAIT - RESTORE_WAIT) == false) {
    tools.log("paste not fetched within " + std::to_string(PASTE_FETCH_WAIT.count()) + " ms");
  }
  restore_quietly(*tools.clipboard, *saved);
}

void type_text_via_clipboard(const std::string& text, TypingContext& tools) {
  if (text.empty()) return;
  if (focus_is_terminal(tools.keyboard)) {
    type_chars(decode_utf8(text), tools);  // a terminal would take Control+V as a ^V
    return;
  }
  try {
    paste_via_clipboard(text, tools);
    return;
  } catch (...) {
    tools.log("clipboard failed -> char typing: " + describe_error(std::current_exception()));
  }
  type_chars(decode_utf8(text), tools);
}

}  // namespace quenderlin::input
