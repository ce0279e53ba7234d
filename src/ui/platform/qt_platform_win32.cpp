#include "ui/platform/qt_platform.hpp"

namespace quenderlin::ui {

const char* qt_platforms_with_fallback() { return nullptr; }  // Qt's windows platform, as ever

}  // namespace quenderlin::ui
