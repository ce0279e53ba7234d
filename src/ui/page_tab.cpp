/*
 * Implements a tab made from a label, with its bar, keyboard and mouse handling, focus ring and
 * accessible interface. Mouse, keyboard and screen reader presses all end in the same on_press
 * callback, while the arrow keys go to on_step. A tab does not select itself on a press: the
 * selected state changes through set_selected, which recolours the text and tells accessibility
 * clients.
 */
#include "ui/page_tab.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/style.hpp"
#include "ui/widgets.hpp"

namespace quenderlin::ui {
namespace {

constexpr int RING_INSET = 4;
constexpr double RING_RADIUS = 6;

// Presents the label as a page tab that can be selected and pressed.
class PageTabAccessible : public QAccessibleWidget {
 public:
  explicit PageTabAccessible(PageTab* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

  QString text(QAccessible::Text t) const override {
    // The visible text is the name, even if an accessible name was set on the widget.
    if (t == QAccessible::Name) return tab().text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = tab().selected();
    return s;
  }

  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

  void doAction(const QString& name) override {
    if (name != pressAction()) return QAccessibleWidget::doAction(name);
    // An empty callback makes the press do nothing.
    if (tab().on_press) guarded(tab().on_press);
  }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction()) return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  PageTab& tab() const { return *static_cast<PageTab*>(widget()); }
};

// The casts go by C++ type and ignore the class name; null leaves the object to other factories.
QAccessibleInterface* tab_interfaces(const QString&, QObject* object) {
  if (auto* tab = dynamic_cast<PageTab*>(object)) return new PageTabAccessible(tab);
  if (auto* bar = dynamic_cast<PageTabBar*>(object)) return new QAccessibleWidget(bar, QAccessible::PageTabList);
  return nullptr;
}

// Qt asks its factories for every object a reader touches; ours answers for the tabs and the bar.
void install_tab_interfaces() {
  // A static's initialiser runs once, so the factory is installed a single time however many tabs
  // and bars are made.
  static const bool installed = (QAccessible::installFactory(tab_interfaces), true);
  (void)installed;
}

}  // namespace

PageTabBar::PageTabBar(QWidget* parent) : QWidget(parent) { install_tab_interfaces(); }

// The text is set only here: QLabel's own constructor would have Qt make its label interface
// for the object before it is a PageTab, and keep that one.
PageTab::PageTab(const QString& text, QWidget* parent) : QLabel(parent) {
  install_tab_interfaces();
  setText(text);
  setFocusPolicy(Qt::StrongFocus);
  set_selected(false);
}

void PageTab::set_selected(bool selected) {
  // Colours are set before the equality test, so the constructor's call colours a new tab even
  // when its state does not change.
  set_text_colours(*this, selected ? BRAND.INK : BRAND.MUTED, BRAND.SURFACE);
  if (selected == selected_) return;
  // Stored before the event goes out, because a client may read state() while handling it.
  selected_ = selected;
  QAccessible::State changed;
  // The flag names the state that changed, not its new value, so it is true for deselection as
  // well.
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
  // The keypad modifier is masked out, so Enter on the keypad counts as plain.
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
  // The label paints first, so that the ring lies on top of it.
  QLabel::paintEvent(event);
  if (!ring_.shown(*this)) return;
  QPainter painter(this);
  FocusRing::paint(painter, QRectF(rect()).adjusted(RING_INSET, RING_INSET, -RING_INSET, -RING_INSET), RING_RADIUS);
}

}  // namespace quenderlin::ui
