#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <condition_variable>
#include <memory>
#include <mutex>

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

// Whether another program has fetched the text of one phrase on the clipboard. Set on the GUI
// thread, which answers the requests; waited for on a connection thread.
class FetchWatch {
 public:
  void fetched() {
    {
      std::lock_guard lock(lock_);
      fetched_ = true;
    }
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds at_most) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, at_most, [this] { return fetched_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool fetched_ = false;
};

// True on the GUI thread while this process reads its own clipboard.
thread_local bool reading_own_clipboard = false;

class OwnRead {
 public:
  OwnRead() { reading_own_clipboard = true; }
  ~OwnRead() { reading_own_clipboard = false; }
  OwnRead(const OwnRead&) = delete;
  OwnRead& operator=(const OwnRead&) = delete;
};

// A phrase's data: Qt asks it for its text when a program pastes, and when this process reads its
// own clipboard, which does not count.
class PhraseData : public QMimeData {
 public:
  explicit PhraseData(std::shared_ptr<FetchWatch> watch) : watch_(std::move(watch)) {}

 protected:
  QVariant retrieveData(const QString& mime_type, QMetaType type) const override {
    if (!reading_own_clipboard && mime_type.startsWith(QLatin1String("text/"))) watch_->fetched();
    return QMimeData::retrieveData(mime_type, type);
  }

 private:
  std::shared_ptr<FetchWatch> watch_;
};

// The system clipboard (CLIPBOARD on X11), touched on the GUI thread only.
class QtClipboard : public input::Clipboard {
 public:
  std::optional<std::string> read_text() override {
    std::optional<std::string> text;
    run_on_gui_thread([&] {
      OwnRead reading;
      text = QApplication::clipboard()->text().toStdString();
    });
    return text;
  }

  // Text written here is a dictated phrase (or the plain text put back after one): marked as not
  // for clipboard histories, in one QMimeData so that the hint and the text change together.
  void write_text(const std::string& text) override {
    auto watch = std::make_shared<FetchWatch>();
    run_on_gui_thread([&] {
      auto* data = new PhraseData(watch);  // the clipboard takes ownership
      data->setText(QString::fromStdString(text));
      mark_not_for_history(*data);
      QApplication::clipboard()->setMimeData(data);
    });
    std::lock_guard lock(watch_lock_);
    last_written_ = std::move(watch);
  }

  std::optional<bool> wait_for_paste(std::chrono::milliseconds at_most) override {
    std::shared_ptr<FetchWatch> watch;
    {
      std::lock_guard lock(watch_lock_);
      watch = last_written_;
    }
    if (!watch) return std::nullopt;
    return watch->wait(at_most);
  }

  std::optional<input::ClipboardContent> save() override {
    std::optional<input::ClipboardContent> content;
    run_on_gui_thread([&] {
      OwnRead reading;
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

 private:
  std::mutex watch_lock_;
  std::shared_ptr<FetchWatch> last_written_;  // of the last text written here
};

}  // namespace

std::shared_ptr<input::Clipboard> make_qt_clipboard() { return std::make_shared<QtClipboard>(); }

}  // namespace quenderlin::ui
