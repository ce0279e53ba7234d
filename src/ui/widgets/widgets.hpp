#pragma once

// Small labels of the pairing window that report pointer events through callbacks.
#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace quenderlin::ui {

// The card's label: pointer motion and primary presses in image pixels (device pixels).
class CardLabel : public QLabel {
 public:
  explicit CardLabel(QWidget* parent = nullptr);
  std::function<void(QPoint)> on_motion;
  std::function<void(QPoint)> on_press;
  std::function<void()> on_leave;
  double image_scale = 1.0;  // image pixels per logical pixel

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPoint image_point(const QMouseEvent& event) const;
};

// Runs a GUI-thread handler; an error that escapes it goes to the crash log and the loop goes on.
void guarded(const std::function<void()>& handler) noexcept;

}  // namespace quenderlin::ui
