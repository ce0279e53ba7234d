#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdlib>

#include "ui/platform/toolkit_files.hpp"

namespace quenderlin::ui {
namespace {

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool toolkit_files_present() {
  if (set("QT_QPA_PLATFORM") || set("DISPLAY")) return true;
  const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
  return QFileInfo::exists(plugins + QStringLiteral("/platforms/libqwayland-generic.so"));
}

}  // namespace quenderlin::ui
