#include "ui/desktop/qt_messages.hpp"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <string>

#include "app/crash_log.hpp"

namespace quenderlin::ui {
namespace {

std::string describe(const QMessageLogContext& context, const QString& message) {
  std::string text = message.toStdString();
  if (context.category != nullptr && std::string(context.category) != "default") {
    text = std::string(context.category) + ": " + text;
  }
  return text;
}

// Qt's fatal start-up message spans several lines and ends in blank ones.
std::string one_line(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
    case QtWarningMsg:
      return;
    case QtCriticalMsg:
      app::write_crash_record_once("qt critical", describe(context, message));
      return;
    case QtFatalMsg: {
      const std::string text = describe(context, message);
      app::write_crash_record("qt fatal", text);
      std::fprintf(stderr, "quenderlin: %s\n", one_line(text).c_str());  // Qt ends the process next
      std::fflush(stderr);
      return;
    }
  }
}

}  // namespace

void install_qt_message_handler() { qInstallMessageHandler(on_qt_message); }

}  // namespace quenderlin::ui
