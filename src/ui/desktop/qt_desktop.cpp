#include <QPointer>
#include <QTimer>
#include <mutex>
#include <optional>

#include "security/pairing.hpp"
#include "ui/desktop/gui_thread.hpp"
#include "ui/desktop/qt_desktop_impl.hpp"
#include "ui/desktop/window_memory.hpp"
#include "ui/widgets/pair_window.hpp"
#include "ui/widgets/tray.hpp"

namespace quenderlin::ui {
namespace {

// The tray and the pairing window. The window lives on the GUI thread next to the tray; callers
// on other threads only post the request there.
class QtDesktop : public app::Desktop {
 public:
  QtDesktop(const app::ProcessInfo& info, security::Pairing& pairing, system::UpdateSlot& updates)
      : info_(info), pairing_(pairing), updates_(updates) {}

  // The routes' way in: a phone, or a second start of the program over loopback. Both are shown
  // as a phone's request for the code; the window of a second start takes the focus.
  void open_pair_window(const std::string& start_tab, net::PairWindowOrigin origin) override {
    open_window(start_tab, OpenedBy::phone, origin);
  }

  app::TrayOutcome run_tray(net::ExclusiveHTTPServer& server, int port) override {
    const TrayDeps deps{
        updates_, [this](const std::string& tab) { open_window(tab, OpenedBy::desktop, net::PairWindowOrigin::user); }};
    return ui::run_tray(deps, server, port);
  }

 private:
  void open_window(const std::string& start_tab, OpenedBy opened_by, net::PairWindowOrigin origin) {
    bool already_open = false;
    {
      std::lock_guard lock(pair_win_lock_);
      already_open = pair_win_open_;
      pair_win_open_ = true;
    }
    if (!already_open) {
      post_to_gui_thread([this, start_tab, opened_by, origin] { show_window(start_tab, opened_by, origin); });
      return;
    }
    // The open window keeps its tab and code, unless it shows a stopped pairing and the tray's
    // pairing row asks for a code: the window shows the new one at its next tick.
    if (opened_by == OpenedBy::desktop && start_tab != "info" && pairing_.snapshot().stopped) {
      pairing_.open(security::PAIR_TTL_TRAY);
    }
    if (origin == net::PairWindowOrigin::user) {
      post_to_gui_thread([this] {
        if (window_) window_->take_focus();  // the user asked for it again
      });
    }
  }

  // The window's fonts and QR images are made for it and go with it, so that at rest the process
  // holds none of them; within one window each font file is still read once.
  void show_window(const std::string& start_tab, OpenedBy opened_by, net::PairWindowOrigin origin) {
    try {
      if (!fonts_) fonts_.emplace();
      if (!qr_) qr_.emplace();
      auto* window = new PairWindow(PairWindowDeps{pairing_, info_, *fonts_, *qr_, [this] { clear_open(); }}, start_tab,
                                    opened_by, origin);
      window_ = window;
      ++windows_alive_;
      QObject::connect(window, &QObject::destroyed, [this] { window_gone(); });
      window->present();
    } catch (...) {
      clear_open();  // a window that could not be built must not block the next one
      throw;
    }
  }

  // After the window's own memory is freed (the next turn of the event loop), unless another
  // window opened meanwhile.
  void window_gone() {
    --windows_alive_;
    QTimer::singleShot(0, [this] {
      if (windows_alive_ > 0) return;
      fonts_.reset();
      qr_.reset();
      release_window_memory();
    });
  }

  void clear_open() {
    std::lock_guard lock(pair_win_lock_);
    pair_win_open_ = false;
  }

  const app::ProcessInfo& info_;
  security::Pairing& pairing_;
  system::UpdateSlot& updates_;
  // On the GUI thread only: the caches of the open window, the window, and how many windows are
  // alive.
  std::optional<FontCache> fonts_;
  std::optional<QrCache> qr_;
  QPointer<PairWindow> window_;  // the open window, if any
  int windows_alive_ = 0;
  std::mutex pair_win_lock_;
  bool pair_win_open_ = false;
};

}  // namespace

std::unique_ptr<app::Desktop> make_qt_desktop(const app::ProcessInfo& info, security::Pairing& pairing,
                                              system::UpdateSlot& updates) {
  return std::make_unique<QtDesktop>(info, pairing, updates);
}

}  // namespace quenderlin::ui
