#pragma once

// Text drawn with a font loaded from a file: placed by the left end of its advance and the top
// of its line box.
#include <QColor>
#include <QPainter>
#include <QRawFont>
#include <QString>

namespace quenderlin::ui {

// The advance width of text in font.
double text_width(const QRawFont& font, const QString& text);

// The height of font's line box (ascent + descent).
double line_height(const QRawFont& font);

// Draws text anti-aliased with its line box's top-left at (x, top).
void draw_text(QPainter& painter, const QRawFont& font, const QString& text, double x, double top, QColor colour);

}  // namespace quenderlin::ui
