/*
 * Puts an icon in the system tray and runs the Qt event loop until the user quits. run_tray()
 * gives up before starting anything if there is no tray or no icon image; otherwise it starts the
 * update loop on its own thread, and the menu reads what is known of updates through deps.updates.
 * Menu and icon handlers run inside guarded().
 */
#include "ui/widgets/tray.hpp"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <cstdio>

#include "base/threads.hpp"
#include "base/product.hpp"
#include "net/http_server.hpp"
#include "system/autostart.hpp"
#include "system/updater.hpp"
#include "ui/drawing/glyph.hpp"
#include "ui/widgets/widgets.hpp"

namespace quenderlin::ui {

QString tray_header_text(int port) {
  return QString::fromUtf8(base::PRODUCT_NAME) + QStringLiteral("  v") + QString::fromUtf8(base::VERSION) +
         QStringLiteral("  \u00B7  port ") + QString::number(port);
}

QString update_row_text(const std::optional<std::string>& version) {
  if (!version) return {};
  return QStringLiteral("Update to ") + QString::fromStdString(*version) + QStringLiteral("\u2026");
}

namespace {

// The menu and its handlers; lives on the stack of run_tray for the whole loop.
class TrayMenu {
 public:
  TrayMenu(const TrayDeps& deps, net::ExclusiveHTTPServer& server, int port)
      : deps_(deps), server_(server), port_(port) {
    menu_.addAction(tray_header_text(port))->setEnabled(false);
    QAction* pair = add(QStringLiteral("Pair a device\u2026"), [this] { deps_.open_pair_window("code"); });
    menu_.setDefaultAction(pair);
    add(QStringLiteral("System info"), [this] { deps_.open_pair_window("info"); });
    autostart_ = add(QStringLiteral("Start with Windows"), [this] { on_toggle_autostart(); });
    autostart_->setCheckable(true);
    // The row has no text of its own; refresh() sets it, and hides the row while no update is
    // known.
    update_ = add(QString(), [this] { on_update(); });
    add(QStringLiteral("Quit"), [this] { on_quit(); });
    QObject::connect(&menu_, &QMenu::aboutToShow, [this] { guarded([this] { refresh(); }); });
    refresh();
  }

  QMenu& menu() { return menu_; }
  void on_pair() { deps_.open_pair_window("code"); }

 private:
  QAction* add(const QString& text, std::function<void()> handler) {
    QAction* action = menu_.addAction(text);
    QObject::connect(action, &QAction::triggered, [handler = std::move(handler)] { guarded(handler); });
    return action;
  }

  // The check mark and the update row follow the live state each time the menu is shown.
  void refresh() {
    autostart_->setChecked(system::autostart_enabled());
    const auto info = deps_.updates.get();
    update_->setText(update_row_text(info ? std::optional(info->version) : std::nullopt));
    update_->setVisible(info.has_value());
  }

  // A click on a checkable action flips its mark by itself, so the mark is set again from the
  // state read back; if the change did not take, the mark returns to what it was.
  void on_toggle_autostart() {
    (void)system::autostart_set(!system::autostart_enabled(), port_);
    autostart_->setChecked(system::autostart_enabled());
  }

  void on_update() {
    // Read again, since the state may have changed after the menu was shown.
    const auto info = deps_.updates.get();
    if (!info) return;
    try {
      (void)system::download_and_install_update(*info);
    } catch (const std::exception& e) {
      std::printf("  [update] failed: %s\n", e.what());
      std::fflush(stdout);
      // The program keeps running after a failed update; on_quit() is skipped.
      return;
    }
    on_quit();
  }

  void on_quit() {
    server_.stop();
    // Ends exec() in run_tray(), which then hides the icon and returns.
    QApplication::quit();
  }

  const TrayDeps& deps_;
  net::ExclusiveHTTPServer& server_;
  int port_;
  QMenu menu_;
  QAction* autostart_ = nullptr;
  QAction* update_ = nullptr;
};

}  // namespace

app::TrayOutcome run_tray(const TrayDeps& deps, net::ExclusiveHTTPServer& server, int port) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return app::TrayOutcome::unavailable;
  const QImage image = make_tray_image();
  if (image.isNull()) return app::TrayOutcome::unavailable;
  // The thread is detached and holds a reference, so deps.updates must outlive it, not just this
  // call.
  base::start_detached([&updates = deps.updates] { system::update_loop(updates); });

  // Declared before the icon so that it is destroyed after it: setContextMenu() does not take
  // ownership.
  TrayMenu menu(deps, server, port);
  QSystemTrayIcon icon(QIcon(QPixmap::fromImage(image)));
  icon.setToolTip(QString::fromUtf8(base::PRODUCT_NAME));
  icon.setContextMenu(&menu.menu());
  QObject::connect(&icon, &QSystemTrayIcon::activated, [&menu](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) guarded([&menu] { menu.on_pair(); });
  });
  icon.show();
  QApplication::exec();
  icon.hide();
  return app::TrayOutcome::ended;
}

}  // namespace quenderlin::ui
