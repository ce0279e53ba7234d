/*
 * Measures and draws a string glyph by glyph from a raw font, without Qt's text layout. Measuring
 * and drawing share one source of kerned advances, so a width from text_width matches what
 * draw_text lays out. An invalid font measures zero and draws nothing.
 */
#include "ui/drawing/text_run.hpp"

#include <QGlyphRun>

namespace quenderlin::ui {
namespace {

QList<QPointF> advances(const QRawFont& font, const QList<quint32>& glyphs) {
  return font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
}

}  // namespace

double text_width(const QRawFont& font, const QString& text) {
  if (!font.isValid()) return 0.0;
  double width = 0.0;
  for (const QPointF& a : advances(font, font.glyphIndexesForString(text))) width += a.x();
  return width;
}

double line_height(const QRawFont& font) { return font.isValid() ? font.ascent() + font.descent() : 0.0; }

void draw_text(QPainter& painter, const QRawFont& font, const QString& text, double x, double top, QColor colour) {
  if (!font.isValid() || text.isEmpty()) return;
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  QList<QPointF> positions;
  // Each glyph starts where the advances before it end: advances of 5 and 7 give positions 0 and
  // 5.
  double pen_x = 0.0;
  for (const QPointF& a : advances(font, glyphs)) {
    positions.append(QPointF(pen_x, 0.0));
    pen_x += a.x();
  }
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setPen(colour);
  // Glyph runs are placed by their baseline, which lies one ascent below the top.
  painter.drawGlyphRun(QPointF(x, top + font.ascent()), run);
  painter.restore();
}

}  // namespace quenderlin::ui
