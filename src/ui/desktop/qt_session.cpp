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
};

}  // namespace

std::unique_ptr<QtSession> start_qt_desktop(int& argc, char** argv, const app::ProcessInfo& info,
                                            security::Pairing& pairing, system::UpdateSlot& updates) {
  if (!app::display_available() || !toolkit_files_present()) return nullptr;
  install_qt_message_handler();
  // On X11, Qt is told to fall back to drawing off screen when the display refuses its
  // connection after all, instead of ending the process: such a session has no desktop, and the
  // program goes on without one. A platform chosen by the user is left alone.
  const char* platforms = qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? nullptr : qt_platforms_with_fallback();
  if (platforms != nullptr) qputenv("QT_QPA_PLATFORM", platforms);
  auto* app = new QApplication(argc, argv);  // lives until the process ends
  if (platforms != nullptr) {
    qunsetenv("QT_QPA_PLATFORM");  // not for the programs that we start
    if (QGuiApplication::platformName() != QLatin1String(WANTED_QT_PLATFORM)) {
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
