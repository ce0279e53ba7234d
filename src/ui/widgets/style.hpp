#pragma once

// Palette and type of the pairing window's widgets.
#include <QFont>
#include <QWidget>
#include <string_view>

#include "ui/drawing/brand_tokens.hpp"

namespace quenderlin::ui {

QColor token_colour(std::string_view token);

// An opaque background in a token's colour.
void paint_background(QWidget& widget, std::string_view token);

// Text and background colours of a label-like widget.
void set_text_colours(QWidget& widget, std::string_view text, std::string_view background);

// FONT and FONT_MONO at FONT_BODY logical pixels (the toolkit substitutes a missing family).
QFont body_font();
QFont mono_font();

}  // namespace quenderlin::ui
