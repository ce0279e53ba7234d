#include "ui/widgets/page_tab.hpp"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/widgets/accessibility.hpp"
#include "ui/widgets/style.hpp"
#include "ui/widgets/widgets.hpp"

namespace quenderlin::ui {
namespace {

constexpr int RING_INSET = 4;
constexpr double RING_RADIUS = 6;

}  // namespace

PageTabBar::PageTabBar(QWidget* parent) : QWidget(parent) { install_accessible_interfaces(); }

// The text is set only here: QLabel's own constructor would have Qt make its label interface
// for the object before it is a PageTab, and keep that one.
PageTab::PageTab(const QString& text, QWidget* parent) : QLabel(parent) {
  install_accessible_interfaces();
  setText(text);
  setFocusPolicy(Qt::StrongFocus);
  set_selected(false);
}

void PageTab::set_selected(bool selected) {
  set_text_colours(*this, selected ? BRAND.INK : BRAND.MUTED, BRAND.SURFACE);
  if (selected == selected_) return;
  selected_ = selected;
  QAccessible::State changed;
  changed.selected = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

bool PageTab::event(QEvent* event) {
  if (ring_.follow(*event)) update();
  return QLabel::event(event);
}

void PageTab::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && on_press) guarded(on_press);
  QLabel::mousePressEvent(event);
}

void PageTab::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const int key = event->key();
  if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && on_press) {
    guarded(on_press);
  } else if (plain && (key == Qt::Key_Left || key == Qt::Key_Right) && on_step) {
    guarded([&] { on_step(key == Qt::Key_Left ? -1 : 1); });
  } else {
    QLabel::keyPressEvent(event);  // Escape, Ctrl+Tab and the rest go on to the window
  }
}

void PageTab::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!ring_.shown(*this)) return;
  QPainter painter(this);
  FocusRing::paint(painter, QRectF(rect()).adjusted(RING_INSET, RING_INSET, -RING_INSET, -RING_INSET), RING_RADIUS);
}

}  // namespace quenderlin::ui
