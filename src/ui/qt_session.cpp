#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdlib>

#include "app/display.hpp"
#include "base/threads.hpp"
#include "ui/qt_desktop.hpp"
#include "ui/qt_desktop_impl.hpp"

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

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// In a Wayland session without Xwayland, Qt needs its Wayland platform plugin; without one it
// would abort the process instead of giving up.
bool qt_can_start() {
  if (set("QT_QPA_PLATFORM") || set("DISPLAY")) return true;
  const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
  return QFileInfo::exists(plugins + QStringLiteral("/platforms/libqwayland-generic.so"));
}

}  // namespace

std::unique_ptr<QtSession> start_qt_desktop(int& argc, char** argv, const app::ProcessInfo& info,
                                            security::Pairing& pairing, system::UpdateSlot& updates) {
  if (!app::display_available() || !qt_can_start()) return nullptr;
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
