/*
 * Supplies accessible interfaces for the tabs, their bar and plain top-level windows through one
 * factory registered with Qt. A tab's interface holds no state of its own: it reads name and
 * selection from the widget on each query, and a press runs the widget's own callback.
 */
#include "ui/widgets/accessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/widgets/page_tab.hpp"
#include "ui/widgets/widgets.hpp"

namespace quenderlin::ui {
namespace {

class PageTabAccessible : public QAccessibleWidget {
 public:
  explicit PageTabAccessible(PageTab* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return tab().text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // Every tab is selectable; whether it is selected comes from the live widget.
    s.selectable = true;
    s.selected = tab().selected();
    return s;
  }

  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

  void doAction(const QString& name) override {
    // Other actions, such as setting the focus, stay with the base class.
    if (name != pressAction()) return QAccessibleWidget::doAction(name);
    if (tab().on_press) guarded(tab().on_press);
  }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction()) return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  PageTab& tab() const { return *static_cast<PageTab*>(widget()); }
};

// Qt asks the factories for each class of an object, the object's own first (here always a Qt
// class: our widgets have no meta-object of their own), and takes the first answer.
QAccessibleInterface* our_interfaces(const QString& class_name, QObject* object) {
  if (auto* tab = dynamic_cast<PageTab*>(object)) return new PageTabAccessible(tab);
  if (auto* bar = dynamic_cast<PageTabBar*>(object)) return new QAccessibleWidget(bar, QAccessible::PageTabList);
  auto* widget = qobject_cast<QWidget*>(object);
  // The name test keeps this to the turn of the QWidget class itself: a top-level menu is first
  // asked about as QMenu, so Qt's own interface for it can answer before this one.
  if (widget != nullptr && widget->isWindow() && class_name == QLatin1String("QWidget")) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void install_accessible_interfaces() {
  // The static limits installation to the first call, so widgets may call this freely.
  static const bool installed = (QAccessible::installFactory(our_interfaces), true);
  (void)installed;
}

}  // namespace quenderlin::ui
