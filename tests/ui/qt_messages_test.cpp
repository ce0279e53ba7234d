// Qt's diagnostics through our handler, in a child process (a fatal message ends it).
#include "ui/desktop/qt_messages.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/crash_log.hpp"

namespace quenderlin::ui {
namespace {

namespace fs = std::filesystem;

TEST(QtMessages, WarningsAreDroppedCriticalAndFatalOnesGoToTheCrashLog) {
  char pattern[] = "/tmp/quenderlin-qt-messages-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  EXPECT_DEATH(
      {
        if (app::enable_crash_log(dir) == nullptr) std::_Exit(3);
        install_qt_message_handler();
        qDebug("a debug line");
        qWarning("QStandardPaths: XDG_RUNTIME_DIR not set");
        qCritical("a critical line");
        qFatal("a fatal line\n\nwith more after it");
      },
      "^quenderlin: a fatal line with more after it\n");
  std::ifstream in(dir / "crash.log");
  std::stringstream log;
  log << in.rdbuf();
  const std::string text = log.str();
  EXPECT_EQ(text.find("debug line"), std::string::npos) << text;
  EXPECT_EQ(text.find("XDG_RUNTIME_DIR"), std::string::npos) << text;
  EXPECT_NE(text.find("\n--- qt critical "), std::string::npos) << text;
  EXPECT_NE(text.find(" ---\na critical line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n--- qt fatal "), std::string::npos) << text;
  EXPECT_NE(text.find(" ---\na fatal line\n\nwith more after it\n"), std::string::npos) << text;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Qt says the display connection broke and then ends the process itself; the handler takes over
// before that: the record, then the action (which here ends the child with a status of its own).
TEST(QtMessages, ALostDisplayIsRecordedAndRunsTheActionInsteadOfQtsExit) {
  char pattern[] = "/tmp/quenderlin-qt-messages-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  for (const char* said : {"The Wayland connection broke. Did the Wayland compositor die?",
                           "The X11 connection broke (error 1). Did the X11 server die?"}) {
    EXPECT_EXIT(
        {
          if (app::enable_crash_log(dir) == nullptr) std::_Exit(3);
          install_qt_message_handler();
          set_display_lost_action([] { std::_Exit(display_was_lost() ? 42 : 4); });
          qWarning("%s", said);
          std::_Exit(5);  // the handler returned: Qt would end the process now
        },
        ::testing::ExitedWithCode(42), "");
  }
  EXPECT_EXIT(
      {
        install_qt_message_handler();
        set_display_lost_action(nullptr);
        qWarning("The Wayland connection broke. Did the Wayland compositor die?");
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(dir / "crash.log");
  std::stringstream log;
  log << in.rdbuf();
  const std::string text = log.str();
  EXPECT_NE(text.find(" ---\nThe Wayland connection broke. Did the Wayland compositor die?\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" ---\nThe X11 connection broke (error 1). Did the X11 server die?\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n--- display lost "), std::string::npos) << text;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace quenderlin::ui
