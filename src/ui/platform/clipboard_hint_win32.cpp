#include "ui/platform/clipboard_hint.hpp"

namespace quenderlin::ui {
namespace {

// Qt puts a format named "application/x-qt-windows-mime;value=\"NAME\"" on the Windows clipboard
// as the registered clipboard format NAME, with the bytes unchanged.
QString windows_format(const char* name) {
  return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(name));
}

}  // namespace

// The formats that Windows' own clipboard history (Win+V) and cloud clipboard, and monitors that
// follow the documented convention, look for: present means "leave it out"; the two flags are
// DWORD 0.
void mark_not_for_history(QMimeData& data) {
  const QByteArray zero(4, '\0');
  data.setData(windows_format("ExcludeClipboardContentFromMonitorProcessing"), zero);
  data.setData(windows_format("CanIncludeInClipboardHistory"), zero);
  data.setData(windows_format("CanUploadToCloudClipboard"), zero);
}

}  // namespace quenderlin::ui
