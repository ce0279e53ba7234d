/*
 * Looks for the platform plugin of the reached display in the plugin directory that Qt itself
 * reports, before Qt is started on it.
 */
#include <QFileInfo>
#include <QLibraryInfo>

#include "ui/platform/toolkit_files.hpp"

namespace quenderlin::ui {
namespace {

bool platform_plugin_present(const char* file) {
  const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
  return QFileInfo::exists(plugins + QStringLiteral("/platforms/") + QLatin1String(file));
}

}  // namespace

bool toolkit_files_present(app::DisplayKind display) {
  switch (display) {
    case app::DisplayKind::x11:
      return platform_plugin_present("libqxcb.so");
    case app::DisplayKind::wayland:
      return platform_plugin_present("libqwayland-generic.so");
    case app::DisplayKind::offscreen:
    case app::DisplayKind::native:
      // These kinds need no file checked here, so they count as present.
      break;
  }
  return true;
}

}  // namespace quenderlin::ui
