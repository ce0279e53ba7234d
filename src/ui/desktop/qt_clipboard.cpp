#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "ui/platform/clipboard_hint.hpp"
#include "ui/desktop/gui_thread.hpp"
#include "ui/desktop/qt_desktop_impl.hpp"

namespace quenderlin::ui {
namespace {

// Formats that hold no content of their own: Qt makes up application/x-qt-image from any image
// it finds (the real image formats are saved beside it), and on X11 it lists the selection's
// meta-targets as formats too. Saved, they would make plain text look like more than text.
bool is_synthetic_format(const QString& format) {
  for (const char* name : {"application/x-qt-image", "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"}) {
    if (format == QLatin1String(name)) return true;
  }
  return false;
}

// The system clipboard (CLIPBOARD on X11), touched on the GUI thread only.
class QtClipboard : public input::Clipboard {
 public:
  std::optional<std::string> read_text() override {
    std::optional<std::string> text;
    run_on_gui_thread([&] { text = QApplication::clipboard()->text().toStdString(); });
    return text;
  }

  // Text written here is a dictated phrase (or the plain text put back after one): marked as not
  // for clipboard histories, in one QMimeData so that the hint and the text change together.
  void write_text(const std::string& text) override {
    run_on_gui_thread([&] {
      auto* data = new QMimeData;  // the clipboard takes ownership
      data->setText(QString::fromStdString(text));
      mark_not_for_history(*data);
      QApplication::clipboard()->setMimeData(data);
    });
  }

  std::optional<input::ClipboardContent> save() override {
    std::optional<input::ClipboardContent> content;
    run_on_gui_thread([&] {
      QClipboard* clipboard = QApplication::clipboard();
      input::ClipboardContent saved;
      saved.text = clipboard->text().toStdString();
      if (const QMimeData* data = clipboard->mimeData()) {
        for (const QString& format : data->formats()) {
          if (is_synthetic_format(format)) continue;
          const QByteArray bytes = data->data(format);
          saved.formats.emplace_back(format.toStdString(), std::string(bytes.constData(), bytes.size()));
        }
      }
      content = std::move(saved);
    });
    return content;
  }

  void restore(const input::ClipboardContent& content) override {
    run_on_gui_thread([&] {
      auto* data = new QMimeData;  // the clipboard takes ownership
      for (const auto& [format, bytes] : content.formats) {
        data->setData(QString::fromStdString(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
      }
      QApplication::clipboard()->setMimeData(data);
    });
  }
};

}  // namespace

std::shared_ptr<input::Clipboard> make_qt_clipboard() { return std::make_shared<QtClipboard>(); }

}  // namespace quenderlin::ui
