#include "ui/drawing/fonts.hpp"

namespace quenderlin::ui {

// FreeType's own choice, as the desktop's fonts get it.
QFont::HintingPreference font_file_hinting() { return QFont::PreferDefaultHinting; }

}  // namespace quenderlin::ui
