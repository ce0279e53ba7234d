// A plain X11 text window for the end-to-end tests: whatever is typed or pasted into it is
// written to the file named on the command line after every change (replaced atomically), and
// "ready" is printed once the window has the keyboard focus.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: receiver OUTPUT_FILE\n", stderr);
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  QPlainTextEdit edit;
  edit.setWindowTitle("Receiver");
  QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] {
    QSaveFile file(output);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(edit.toPlainText().toUtf8());
      file.commit();
    }
  });
  edit.showFullScreen();
  bool announced = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!edit.hasFocus() || !edit.isActiveWindow()) {
      edit.activateWindow();
      edit.setFocus();
      return;
    }
    if (!announced) {
      announced = true;
      std::puts("ready");
      std::fflush(stdout);
    }
  });
  poll.start(50);
  return QApplication::exec();
}
