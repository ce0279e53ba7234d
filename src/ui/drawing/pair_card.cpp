/*
 * Draws the pairing card on a surface of fixed size and then reduces it to the display scale.
 * build_pair_image runs the steps: draw_surface paints glyph, headings, code box and button from
 * back to front, and lanczos_resize smooths the hard edges left by drawing without anti-aliasing.
 * Positions on the surface are in tripled logical pixels, while pair_button_box works from the
 * logical ones, so the two must be changed together. Fonts come from the caller's cache and are
 * asked for at the tripled size.
 */
#include "ui/drawing/pair_card.hpp"

#include <QPainter>
#include <algorithm>

#include "security/pairing.hpp"
#include "ui/drawing/brand_tokens.hpp"
#include "ui/drawing/glyph.hpp"
#include "ui/drawing/lanczos.hpp"
#include "ui/drawing/rounding.hpp"
#include "ui/drawing/text_run.hpp"

namespace quenderlin::ui {
namespace {

// Drawing-surface geometry: the logical layout times RENDER_SCALE.
constexpr int SURFACE_W = WIN_W * RENDER_SCALE;  // 1020
constexpr int SURFACE_H = WIN_H * RENDER_SCALE;  // 1002
constexpr double MIDDLE_X = SURFACE_W / 2.0;     // 510
constexpr int CODE_GAP = 9 * RENDER_SCALE;       // 27
// Middle of the code box, 627. The box drawn in draw_surface runs from 522 to 732 and has to
// match.
constexpr double CODE_MIDDLE_Y = (522 + 732) / 2.0;
// Three times the logical box in pair_button_box: 30 to 310 across becomes 90 to 930, and 262 to
// 314 down becomes 786 to 942. If only one is changed, the reported button no longer lies over the
// drawn one.
constexpr QRect BUTTON{90, 786, 840, 156};
constexpr double BUTTON_MIDDLE_Y = (786 + 942) / 2.0;
constexpr double HOVER_GAIN = 1.12;
constexpr int FONT_STOPPED = 18;

QColor colour(std::string_view token) {
  const Rgb c = hex_rgb(token);
  return QColor(c.r, c.g, c.b);
}

void draw_centred(QPainter& p, const QRawFont& font, const QString& text, double top, QColor c) {
  draw_text(p, font, text, MIDDLE_X - text_width(font, text) / 2.0, top, c);
}

// Characters are placed one by one with a fixed gap, so the total is measured the same way first:
// six characters have five gaps, 135 pixels. An empty code has no gaps and draws nothing.
void draw_code(QPainter& p, const QRawFont& font, const QString& code) {
  double total = CODE_GAP * std::max<qsizetype>(0, code.size() - 1);
  for (const QChar ch : code) total += text_width(font, QString(ch));
  double x = MIDDLE_X - total / 2.0;
  const double top = CODE_MIDDLE_Y - line_height(font) / 2.0;
  for (const QChar ch : code) {
    draw_text(p, font, QString(ch), x, top, colour(BRAND.INK));
    x += text_width(font, QString(ch)) + CODE_GAP;
  }
}

// Track and arc lie inside the ring's circle: outer radius 33, inner 24.
void draw_ring(QPainter& p, double frac) {
  constexpr double radius = 11 * RENDER_SCALE;
  const int stroke = std::max(1, truncated(3.0 * RENDER_SCALE));
  const QPointF centre(54 * RENDER_SCALE, 209 * RENDER_SCALE);
  // A pen paints half its width on either side of the path, so the path is drawn in by 4.5, to
  // 28.5.
  const double r = radius - stroke / 2.0;
  const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour(BRAND.FAINT), stroke, Qt::SolidLine, Qt::FlatCap));
  p.drawEllipse(circle);
  // With no time left only the grey track remains.
  if (frac <= 0.0) return;
  // The arc shows the time left: 0.25 gives 360 * 0.25 * 16 = 1440 sixteenths, a quarter turn.
  // Shares above 1 are capped at the full circle.
  p.setPen(QPen(colour(BRAND.ACCENT_2), stroke, Qt::SolidLine, Qt::FlatCap));
  // Qt counts angles anticlockwise in sixteenths of a degree: start at 12 o'clock, run clockwise.
  p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(360.0 * std::min(frac, 1.0) * 16)));
}

QImage button_gradient(bool hover) {
  const int bw = BUTTON.width(), bh = BUTTON.height();
  const Rgb a = hex_rgb(GRADIENT_BRAND[0]);
  const Rgb b = hex_rgb(GRADIENT_BRAND[1]);
  // Brightening comes after mixing and is capped at 255: the first colour's blue, 246, would
  // otherwise reach 275.
  const auto lit = [hover](int v) { return hover ? std::min(255, truncated(v * HOVER_GAIN)) : v; };
  QImage img(bw, bh, QImage::Format_ARGB32);
  for (int x = 0; x < bw; ++x) {
    // Dividing by the width less one lets the last column reach the second colour exactly.
    const double t = static_cast<double>(x) / std::max(1, bw - 1);
    const auto mix = [t](int p, int q) { return truncated(p * (1.0 - t) + q * t); };
    const QRgb c = qRgb(lit(mix(a.r, b.r)), lit(mix(a.g, b.g)), lit(mix(a.b, b.b)));
    for (int y = 0; y < bh; ++y) img.setPixel(x, y, c);
  }
  return img;
}

// The gradient pasted through a hard-edged pill mask.
void draw_button(QPainter& p, bool hover) {
  const int bw = BUTTON.width(), bh = BUTTON.height();
  QImage pill(bw, bh, QImage::Format_ARGB32_Premultiplied);
  pill.fill(Qt::transparent);
  {
    // The inner block ends this painter before the mask's pixels are read below.
    QPainter mp(&pill);
    mp.setRenderHint(QPainter::Antialiasing, false);
    mp.setPen(Qt::NoPen);
    mp.setBrush(Qt::white);
    // Half the height, 78, makes both ends of the pill semicircles.
    const double radius = bh / 2;
    mp.drawRoundedRect(QRectF(0, 0, bw, bh), radius, radius);
  }
  QImage fill = button_gradient(hover);
  for (int y = 0; y < bh; ++y) {
    const auto* m = reinterpret_cast<const QRgb*>(pill.constScanLine(y));
    auto* row = reinterpret_cast<QRgb*>(fill.scanLine(y));
    for (int x = 0; x < bw; ++x) {
      // Clears the corners to transparent, so drawing the image leaves the card's background
      // there.
      if (qAlpha(m[x]) != 255) row[x] = 0;
    }
  }
  p.drawImage(BUTTON.topLeft(), fill);
}

// In the code's box: what happened, and what to do about it.
void draw_stopped(QPainter& p, FontCache& fonts) {
  // Holding this reference across the next lookup is fine, because the cache does not move its
  // entries.
  const QRawFont& heading = fonts.font(FontWeight::semibold, FONT_STOPPED * RENDER_SCALE);
  const QRawFont& hint = fonts.font(FontWeight::regular, FONT_BODY * RENDER_SCALE);
  const double gap = 4 * RENDER_SCALE;
  // Centres heading, gap and hint as one block on the middle of the code box.
  const double top = CODE_MIDDLE_Y - (line_height(heading) + gap + line_height(hint)) / 2.0;
  draw_centred(p, heading, QString::fromUtf8(STOPPED_HEADING), top, colour(BRAND.INK));
  draw_centred(p, hint, QString::fromUtf8(STOPPED_HINT), top + line_height(heading) + gap, colour(BRAND.MUTED));
}

QImage draw_surface(const QString& code, bool hover, double frac, FontCache& fonts, bool stopped,
                    const std::vector<std::uint32_t>& guessers) {
  QImage surface(SURFACE_W, SURFACE_H, QImage::Format_ARGB32);
  surface.fill(colour(BRAND.BG));
  QPainter p(&surface);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The glyph is 222 pixels wide, so starting 111 left of the middle centres it.
  p.drawImage(QPoint(truncated(MIDDLE_X - 111), 24 * RENDER_SCALE), make_mic(74 * RENDER_SCALE));

  const QRawFont& body_semibold = fonts.font(FontWeight::semibold, FONT_BODY * RENDER_SCALE);
  const QRawFont& body = fonts.font(FontWeight::regular, FONT_BODY * RENDER_SCALE);
  draw_centred(p, body_semibold, QStringLiteral("Pair a device"), 116 * RENDER_SCALE, colour(BRAND.INK));
  // Text may be 924 pixels wide, which leaves 48 on each side. It is measured with the font that
  // draws the subtitle.
  const auto fits = [&](const QString& text) { return text_width(body, text) <= SURFACE_W - 2 * 16 * RENDER_SCALE; };
  const QString subtitle =
      stopped ? stopped_subtitle(guessers, fits) : QStringLiteral("Enter this code in the mobile app");
  draw_centred(p, body, subtitle, 148 * RENDER_SCALE, colour(BRAND.MUTED));

  p.setPen(Qt::NoPen);
  p.setBrush(colour(BRAND.SURFACE));
  p.drawRoundedRect(QRectF(90, 522, 840, 210), 48, 48);
  // A stopped card draws neither code nor ring, so code and frac have no effect on it.
  if (stopped) {
    draw_stopped(p, fonts);
  } else {
    draw_code(p, fonts.font(FontWeight::bold, FONT_DISPLAY * RENDER_SCALE), code);
    draw_ring(p, frac);
  }

  draw_button(p, hover);
  const QString label = QStringLiteral("New code");
  draw_text(p, body_semibold, label, MIDDLE_X - text_width(body_semibold, label) / 2.0,
            BUTTON_MIDDLE_Y - line_height(body_semibold) / 2.0, Qt::white);
  return surface;
}

}  // namespace

QString stopped_subtitle(const std::vector<std::uint32_t>& guessers, const std::function<bool(const QString&)>& fits) {
  if (guessers.empty()) return QString::fromUtf8(STOPPED_SUBTITLE);
  // Tries three named addresses, then two, then one, and takes the first text that fits.
  for (std::size_t named = 3; named > 0; --named) {
    const QString text =
        QStringLiteral("Wrong codes from ") + QString::fromStdString(security::source_list(guessers, named));
    if (fits(text)) return text;
  }
  // The last resort gives only the count and is returned without asking fits.
  return QStringLiteral("Wrong codes from %1 addresses").arg(guessers.size());
}

// At scale 1.5 the card is 510 by 501 pixels. The lower bound of 1 keeps very small scales from
// giving an empty image.
QSize pair_card_size(double scale) {
  return {std::max(1, round_even(WIN_W * scale)), std::max(1, round_even(WIN_H * scale))};
}

// Scales each corner by itself: at 1.5 the box is 45, 393 to 465, 471.
PixelBox pair_button_box(double scale) {
  return {round_even(30 * scale), round_even(262 * scale), round_even(310 * scale), round_even(314 * scale)};
}

PairCard build_pair_image(const QString& code, bool hover, double scale, double frac, FontCache& fonts, bool stopped,
                          const std::vector<std::uint32_t>& guessers) {
  QImage surface = draw_surface(code, hover, frac, fonts, stopped, guessers);
  const QSize size = pair_card_size(scale);
  // At scale 3 the surface already has the wanted size and is returned unfiltered, hard edges
  // included.
  if (size != surface.size()) surface = lanczos_resize(surface, size.width(), size.height());
  return PairCard{std::move(surface), pair_button_box(scale)};
}

}  // namespace quenderlin::ui
