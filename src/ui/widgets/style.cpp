/*
 * Maps colour tokens to palette entries and font family names to fonts. The colour helpers change
 * a copy of the widget's palette and set it back, so roles they don't name keep their colours.
 */
#include "ui/widgets/style.hpp"

#include <QPalette>

#include "ui/drawing/pair_card.hpp"

namespace quenderlin::ui {

QColor token_colour(std::string_view token) {
  const Rgb c = hex_rgb(token);
  return QColor(c.r, c.g, c.b);
}

void paint_background(QWidget& widget, std::string_view token) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, token_colour(token));
  widget.setPalette(palette);
  // Qt fills a child widget with its Window colour only when this is on.
  widget.setAutoFillBackground(true);
}

void set_text_colours(QWidget& widget, std::string_view text, std::string_view background) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, token_colour(text));
  palette.setColor(QPalette::Window, token_colour(background));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

namespace {

QFont family_font(std::string_view family, QFont::StyleHint hint) {
  QFont font(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
  font.setStyleHint(hint);
  // Pixels, not points, so the size doesn't follow the font DPI.
  font.setPixelSize(FONT_BODY);
  return font;
}

}  // namespace

QFont body_font() { return family_font(FONT, QFont::SansSerif); }

QFont mono_font() { return family_font(FONT_MONO, QFont::Monospace); }

}  // namespace quenderlin::ui
