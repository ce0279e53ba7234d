#include "ui/platform/clipboard_hint.hpp"

namespace quenderlin::ui {

// X11 and Wayland: the target "x-kde-passwordManagerHint" holding "secret", which Klipper,
// GPaste, CopyQ and the other managers that keep a history skip (as they do for a password
// manager's copies). Qt offers every MIME format of the data as a target of that name.
void mark_not_for_history(QMimeData& data) {
  data.setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
}

}  // namespace quenderlin::ui
