/*
 * Tracks in one flag whether a control's keyboard outline is due, and draws that outline. A
 * control passes its events to follow(), repaints when that returns true, and calls paint() from
 * its paint handler while shown() holds.
 */
#include "ui/widgets/focus_ring.hpp"

#include <QFocusEvent>
#include <QPen>

#include "ui/drawing/brand_tokens.hpp"
#include "ui/widgets/style.hpp"

namespace quenderlin::ui {

bool FocusRing::follow(const QEvent& event) {
  const bool before = shown_;
  switch (event.type()) {
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
      shown_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
      break;
    }
    // Typing after a mouse click brings the ring back.
    case QEvent::KeyPress:
      shown_ = true;
      break;
    case QEvent::MouseButtonPress:
    case QEvent::FocusOut:
      shown_ = false;
      break;
    default:
      break;
  }
  return shown_ != before;
}

void FocusRing::paint(QPainter& painter, const QRectF& box, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(token_colour(BRAND.INK), 2.0));
  painter.drawRoundedRect(box, radius, radius);
  painter.restore();
}

}  // namespace quenderlin::ui
