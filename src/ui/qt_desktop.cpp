#include <mutex>

#include "ui/gui_thread.hpp"
#include "ui/pair_window.hpp"
#include "ui/qt_desktop_impl.hpp"
#include "ui/tray.hpp"

namespace quenderlin::ui {
namespace {

// The tray and the pairing window. The window lives on the GUI thread next to the tray; callers
// on other threads only post the request there.
class QtDesktop : public app::Desktop {
 public:
  QtDesktop(const app::ProcessInfo& info, security::Pairing& pairing, system::UpdateSlot& updates)
      : info_(info), pairing_(pairing), updates_(updates) {}

  void open_pair_window(const std::string& start_tab) override {
    {
      std::lock_guard lock(pair_win_lock_);
      if (pair_win_open_) return;
      pair_win_open_ = true;
    }
    post_to_gui_thread([this, start_tab] { show_window(start_tab); });
  }

  app::TrayOutcome run_tray(net::ExclusiveHTTPServer& server, int port) override {
    const TrayDeps deps{updates_, [this](const std::string& tab) { open_pair_window(tab); }};
    return ui::run_tray(deps, server, port);
  }

 private:
  void show_window(const std::string& start_tab) {
    try {
      auto* window = new PairWindow(PairWindowDeps{pairing_, info_, fonts_, qr_, [this] { clear_open(); }}, start_tab);
      window->show();
    } catch (...) {
      clear_open();  // a window that could not be built must not block the next one
      throw;
    }
  }

  void clear_open() {
    std::lock_guard lock(pair_win_lock_);
    pair_win_open_ = false;
  }

  const app::ProcessInfo& info_;
  security::Pairing& pairing_;
  system::UpdateSlot& updates_;
  FontCache fonts_;  // used on the GUI thread only
  QrCache qr_;       // used on the GUI thread only
  std::mutex pair_win_lock_;
  bool pair_win_open_ = false;
};

}  // namespace

std::unique_ptr<app::Desktop> make_qt_desktop(const app::ProcessInfo& info, security::Pairing& pairing,
                                              system::UpdateSlot& updates) {
  return std::make_unique<QtDesktop>(info, pairing, updates);
}

}  // namespace quenderlin::ui
