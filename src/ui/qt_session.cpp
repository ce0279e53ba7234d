/*
 * Starts Qt and bundles the event loop, desktop and clipboard into one session for the caller. The
 * display and plugin checks come before QApplication is made, because its constructor ends the
 * process when no platform can start.
 */
#include <QApplication>

#include "app/display.hpp"
#include "base/threads.hpp"
#include "ui/qt_desktop.hpp"
#include "ui/qt_desktop_impl.hpp"
#include "ui/toolkit_files.hpp"
#include "ui/qt_messages.hpp"

namespace quenderlin::ui {
namespace {

class QtEventLoop : public app::EventLoop {
 public:
  void run() override { QApplication::exec(); }
  void quit() override {
    // Queued, so quit may be called from another thread, and a request made before run() takes
    // effect once the loop starts.
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
  }
};

}  // namespace

std::unique_ptr<QtSession> start_qt_desktop(int& argc, char** argv, const app::ProcessInfo& info,
                                            security::Pairing& pairing, system::UpdateSlot& updates) {
  if (!app::display_available() || !toolkit_files_present()) return nullptr;
  install_qt_message_handler();
  // QApplication keeps a reference to argc, so argc and argv must outlive it.
  auto* app = new QApplication(argc, argv);  // lives until the process ends
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("quenderlin"));  // the tray icon's identifier
  (void)app;
  auto session = std::make_unique<QtSession>();
  session->loop = std::make_unique<QtEventLoop>();
  session->desktop = make_qt_desktop(info, pairing, updates);
  session->clipboard = make_qt_clipboard();
  return session;
}

}  // namespace quenderlin::ui
