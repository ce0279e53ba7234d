#include "ui/platform/qt_platform.hpp"

namespace quenderlin::ui {

// Qt's windows platform, as ever.
const char* qt_platforms_with_fallback(app::DisplayKind) { return nullptr; }
const char* wanted_qt_platform(app::DisplayKind) { return nullptr; }

}  // namespace quenderlin::ui
