#include "ui/desktop/qt_messages.hpp"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "app/crash_log.hpp"
#include "app/shutdown.hpp"

namespace quenderlin::ui {
namespace {

// Qt's message handler is a plain function: what it needs beyond the message lives here, set
// before the event loop runs.
struct DisplayLoss {
  std::mutex lock;
  std::function<void()> action;
  std::atomic<bool> happened{false};
  std::once_flag recorded;  // Qt may find out on two threads at once: one record, both wait for it
};

DisplayLoss& display_loss() {
  static DisplayLoss loss;
  return loss;
}

// What Qt's platforms say just before they end the process because the display went away
// (Wayland: "The Wayland connection broke. Did the Wayland compositor die?", or "...experienced a
// fatal error"; X11: "The X11 connection broke ...").
bool says_display_lost(std::string_view text) {
  return text.find("The Wayland connection broke") != std::string_view::npos ||
         text.find("The Wayland connection experienced a fatal error") != std::string_view::npos ||
         text.find("The X11 connection broke") != std::string_view::npos;
}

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

[[noreturn]] void on_display_lost(const std::string& text) {
  DisplayLoss& loss = display_loss();
  loss.happened = true;
  std::call_once(loss.recorded, [&text] { app::write_crash_record("display lost", text); });
  std::function<void()> action;
  {
    std::lock_guard guard(loss.lock);
    action = loss.action;
  }
  if (action) action();
  app::end_process(0);  // an action must not return; should one, the process ends as Qt would have
}

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
      return;
    case QtWarningMsg: {
      const std::string text = describe(context, message);
      if (says_display_lost(text)) on_display_lost(text);
      return;
    }
    case QtCriticalMsg:
      app::write_crash_record_once("qt critical", describe(context, message));
      return;
    case QtFatalMsg: {
      const std::string text = describe(context, message);
      if (says_display_lost(text)) on_display_lost(text);
      app::write_crash_record("qt fatal", text);
      std::fprintf(stderr, "quenderlin: %s\n", one_line(text).c_str());  // Qt ends the process next
      std::fflush(stderr);
      return;
    }
  }
}

}  // namespace

void install_qt_message_handler() { qInstallMessageHandler(on_qt_message); }

void set_display_lost_action(std::function<void()> display_lost) {
  DisplayLoss& loss = display_loss();
  std::lock_guard guard(loss.lock);
  loss.action = std::move(display_lost);
}

bool display_was_lost() { return display_loss().happened.load(); }

}  // namespace quenderlin::ui
