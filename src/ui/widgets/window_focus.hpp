#pragma once

// Whether a top-level window takes the keyboard focus when it appears. A window that the user
// asked for takes it. One that appears because of something else (a phone on the network) must
// not take it from the window the user is typing in: it is shown on top without activation and
// refuses the focus (Qt::WindowDoesNotAcceptFocus: showing without activation alone is not
// enough for every window manager), until the user clicks it or the window manager activates
// it; from then on it is an ordinary window.
#include <QObject>
#include <QWidget>

namespace quenderlin::ui {

class WindowFocus : public QObject {
 public:
  // Call before the native window exists (it sets window flags).
  WindowFocus(QWidget& window, bool take_focus);

  // Shows the window by the rule above.
  void show();
  // The user asked for the window: it accepts the focus from now on and takes it.
  void take();
  bool held_back() const { return held_back_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void accept_focus();
  void watch_native_window();

  QWidget& window_;
  bool take_on_show_;
  bool held_back_;
  bool watching_ = false;
};

}  // namespace quenderlin::ui
