#pragma once

// Marks what the program puts on the clipboard (a dictated phrase) as not for clipboard
// histories, in the formats that the platform's clipboard managers honour.
#include <QMimeData>

namespace quenderlin::ui {

void mark_not_for_history(QMimeData& data);

}  // namespace quenderlin::ui
