#include <QApplication>

#include "app/display.hpp"
#include "base/threads.hpp"
#include "ui/desktop/qt_desktop.hpp"
#include "ui/desktop/qt_desktop_impl.hpp"
#include "ui/platform/toolkit_files.hpp"
#include "ui/desktop/qt_messages.hpp"
#include "ui/platform/qt_platform.hpp"

namespace quenderlin::ui {
namespace {

class QtEventLoop : public app::EventLoop {
 public:
  void run() override { QApplication::exec(); }
  void quit() override {
    QMetaObject::invokeMethod(
        qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
  }
  void on_display_lost(std::function<void()> action) override { set_display_lost_action(std::move(action)); }
};

}  // namespace

std::unique_ptr<QtSession> start_qt_desktop(int& argc, char** argv, const app::ProcessInfo& info,
                                            security::Pairing& pairing, system::UpdateSlot& updates) {
  // Held until Qt has connected on its own (see app::DisplayHold).
  const std::unique_ptr<app::DisplayHold> display = app::hold_display();
  if (!display || !toolkit_files_present(display->kind())) return nullptr;
  install_qt_message_handler();
  // Qt is started on the display that was reached, and told to fall back to drawing off screen
  // when that display refuses its connection after all, instead of ending the process: such a
  // session has no desktop, and the program goes on without one. A platform chosen by the user
  // is left alone.
  const char* platforms =
      qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? nullptr : qt_platforms_with_fallback(display->kind());
  if (platforms != nullptr) qputenv("QT_QPA_PLATFORM", platforms);
  auto* app = new QApplication(argc, argv);  // lives until the process ends
  if (platforms != nullptr) {
    qunsetenv("QT_QPA_PLATFORM");  // not for the programs that we start
    if (QGuiApplication::platformName() != QLatin1String(wanted_qt_platform(display->kind()))) {
      delete app;
      return nullptr;
    }
  }
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("quenderlin"));  // the tray icon's identifier
  auto session = std::make_unique<QtSession>();
  session->loop = std::make_unique<QtEventLoop>();
  session->desktop = make_qt_desktop(info, pairing, updates);
  session->clipboard = make_qt_clipboard();
  return session;
}

}  // namespace quenderlin::ui
