#include "ui/drawing/fonts.hpp"

namespace quenderlin::ui {

// Full hinting, which Qt's Windows font database serves with GDI at every display scale. With the
// default preference it turns to DirectWrite as soon as the display is scaled (125 % and up), and
// our Qt build has no DirectWrite engine for fonts loaded from data (direct2d is off): every file
// would fail to load, and the card would fall back to the toolkit's default font.
QFont::HintingPreference font_file_hinting() { return QFont::PreferFullHinting; }

}  // namespace quenderlin::ui
