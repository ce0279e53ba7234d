/*
 * Turns the label's mouse events into callbacks in image pixels. A handler runs its callback, if
 * one is set, inside guarded, so that no exception unwinds into Qt's event dispatch, and then
 * passes the event on to QLabel.
 */
#include "ui/widgets/widgets.hpp"

#include <cmath>

#include "base/threads.hpp"

namespace quenderlin::ui {

void guarded(const std::function<void()>& handler) noexcept { base::run_guarded(handler); }

CardLabel::CardLabel(QWidget* parent) : QLabel(parent) { setMouseTracking(true); }

QPoint CardLabel::image_point(const QMouseEvent& event) const {
  const double ratio = image_scale;
  const QPointF p = event.position();
  // Rounds down, where a cast alone would round toward zero: x = -0.5 at scale 1 gives -1, still
  // outside the image, not column 0.
  return {static_cast<int>(std::floor(p.x() * ratio)), static_cast<int>(std::floor(p.y() * ratio))};
}

void CardLabel::mouseMoveEvent(QMouseEvent* event) {
  if (on_motion) guarded([&] { on_motion(image_point(*event)); });
  QLabel::mouseMoveEvent(event);
}

void CardLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && on_press) guarded([&] { on_press(image_point(*event)); });
  QLabel::mousePressEvent(event);
}

void CardLabel::leaveEvent(QEvent* event) {
  if (on_leave) guarded(on_leave);
  QLabel::leaveEvent(event);
}

}  // namespace quenderlin::ui
