/*
 * Gives the rest of the program a clipboard that can be called from other threads, by running each
 * Qt clipboard access on the GUI thread.
 */
#include <QApplication>
#include <QClipboard>

#include "ui/gui_thread.hpp"
#include "ui/qt_desktop_impl.hpp"

namespace quenderlin::ui {
namespace {

class QtClipboard : public input::Clipboard {
 public:
  std::optional<std::string> read_text() override {
    std::optional<std::string> text;
    // The lambda writes to a local by reference, so it must have finished before read_text
    // returns.
    run_on_gui_thread([&] { text = QApplication::clipboard()->text().toStdString(); });
    return text;
  }
  bool write_text(const std::string& text) override {
    run_on_gui_thread([&] { QApplication::clipboard()->setText(QString::fromStdString(text)); });
    return true;
  }
};

}  // namespace

std::shared_ptr<input::Clipboard> make_qt_clipboard() { return std::make_shared<QtClipboard>(); }

}  // namespace quenderlin::ui
