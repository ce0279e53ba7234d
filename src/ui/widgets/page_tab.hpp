#pragma once

// The pairing window's tabs: labels drawn as the brand wants them that assistive technology
// sees as page tabs (role, selectable and selected states, a press action) and the keyboard can
// reach (Tab, Shift+Tab), press (Enter, Space) and step through (Left, Right).
#include <QLabel>
#include <QWidget>
#include <functional>

#include "ui/widgets/focus_ring.hpp"

namespace quenderlin::ui {

// The bar that holds the tabs: a page tab list for assistive technology.
class PageTabBar : public QWidget {
 public:
  explicit PageTabBar(QWidget* parent);
};

class PageTab : public QLabel {
 public:
  PageTab(const QString& text, QWidget* parent);

  std::function<void()> on_press;    // select this tab
  std::function<void(int)> on_step;  // Left (-1) or Right (+1): the neighbouring tab

  bool selected() const { return selected_; }
  // Ink when selected, muted otherwise; a reader hears the change.
  void set_selected(bool selected);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_ = false;
  FocusRing ring_;
};

}  // namespace quenderlin::ui
