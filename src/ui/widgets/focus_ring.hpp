#pragma once

// The keyboard focus ring of the pairing window's controls. It shows only once the keyboard
// brought the focus (Tab, Shift+Tab) or was used on the control, and goes again on a mouse press,
// so a window used with the mouse looks exactly as it is drawn.
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace quenderlin::ui {

class FocusRing {
 public:
  // Updates the ring from an event of the widget; true when it turned on or off.
  bool follow(const QEvent& event);
  bool shown(const QWidget& widget) const { return shown_ && widget.hasFocus(); }

  // The ring: a 2-pixel line in the palette's ink along the rounded rectangle box.
  static void paint(QPainter& painter, const QRectF& box, double radius);

 private:
  bool shown_ = false;
};

}  // namespace quenderlin::ui
