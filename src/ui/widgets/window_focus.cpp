#include "ui/widgets/window_focus.hpp"

#include <QEvent>
#include <QWindow>

namespace quenderlin::ui {

WindowFocus::WindowFocus(QWidget& window, bool take_focus)
    : QObject(&window), window_(window), take_on_show_(take_focus), held_back_(!take_focus) {
  if (!held_back_) return;
  window_.setAttribute(Qt::WA_ShowWithoutActivating);
  window_.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}

void WindowFocus::show() {
  watch_native_window();
  window_.show();
  // A new window is on top already; raising it again makes Wine paint it white for a moment.
  if (take_on_show_) window_.activateWindow();
}

void WindowFocus::take() {
  accept_focus();
  window_.raise();
  window_.activateWindow();
}

// Changes the native window's flags in place: QWidget::setWindowFlags would hide and re-create it.
void WindowFocus::accept_focus() {
  if (!held_back_) return;
  held_back_ = false;
  window_.setAttribute(Qt::WA_ShowWithoutActivating, false);
  window_.overrideWindowFlags(window_.windowFlags() & ~Qt::WindowDoesNotAcceptFocus);
  if (QWindow* native = window_.windowHandle()) native->setFlags(window_.windowFlags());
}

// The native window sees every press in the window before any widget does.
void WindowFocus::watch_native_window() {
  if (watching_) return;
  window_.winId();
  if (QWindow* native = window_.windowHandle()) {
    native->installEventFilter(this);
    watching_ = true;
  }
}

bool WindowFocus::eventFilter(QObject*, QEvent* event) {
  if (held_back_) {
    if (event->type() == QEvent::MouseButtonPress) {
      take();
    } else if (event->type() == QEvent::FocusIn) {
      accept_focus();  // the window manager activated it
    }
  }
  return false;
}

}  // namespace quenderlin::ui
