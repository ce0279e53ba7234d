/*
 * Hands work to the thread that owns the Qt application object, either blocking for its result or
 * queuing it.
 */
#include "ui/desktop/gui_thread.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <stdexcept>

#include "base/threads.hpp"
#include "ui/desktop/qt_messages.hpp"

namespace quenderlin::ui {

void run_on_gui_thread(const std::function<void()>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would deadlock, hence the direct call.
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  // The GUI thread stopped for good when the display went away: nothing would ever answer.
  if (display_was_lost()) throw std::runtime_error("the display went away");
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      app,
      [&] {
        // Exceptions must not travel through Qt's event loop, so one is stored here and rethrown
        // in the waiting caller.
        try {
          work();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void post_to_gui_thread(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object the work is dropped.
  if (app == nullptr) return;
  QMetaObject::invokeMethod(
      app, [work = std::move(work)] { base::run_guarded(work); }, Qt::QueuedConnection);
}

}  // namespace quenderlin::ui
