// A plain X11 text window for the end-to-end tests: whatever is typed or pasted into it is
// written to the file named on the command line after every change (replaced atomically), the
// number of pastes it took to the same name with ".pastes" appended, and "ready" is printed
// once the window has the keyboard focus. It fills the screen and takes the focus back whenever
// it loses it, unless "--focus-once" follows the file name (for tests of who takes the focus):
// then it is an ordinary window that leaves the desktop's panel in view and is focused once.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace {

void save(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(data);
    file.commit();
  }
}

// Counts what arrives through the clipboard, so that a test can tell a paste from typed keys.
class Edit : public QPlainTextEdit {
 public:
  explicit Edit(QString pastes_path) : pastes_path_(std::move(pastes_path)) {}

 protected:
  void insertFromMimeData(const QMimeData* source) override {
    save(pastes_path_, QByteArray::number(++pastes_));
    QPlainTextEdit::insertFromMimeData(source);
  }

 private:
  QString pastes_path_;
  int pastes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: receiver OUTPUT_FILE [--focus-once]\n", stderr);
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  const bool focus_once = argc > 2 && QByteArray(argv[2]) == "--focus-once";
  Edit edit(output + QStringLiteral(".pastes"));
  edit.setWindowTitle("Receiver");
  QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] { save(output, edit.toPlainText().toUtf8()); });
  if (focus_once) {
    edit.setGeometry(40, 40, 640, 400);
    edit.show();
  } else {
    edit.showFullScreen();
  }
  bool announced = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (announced && focus_once) return;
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
