#pragma once

// The pairing window: "Device code" with the live card, "System info" with the computer's facts
// and the QR code. It lives on the GUI thread and deletes itself when closed.
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/process_info.hpp"
#include "net/server_context.hpp"
#include "ui/widgets/card_access.hpp"
#include "ui/drawing/pair_card.hpp"
#include "ui/drawing/qr.hpp"
#include "ui/widgets/page_tab.hpp"
#include "ui/widgets/widgets.hpp"
#include "ui/widgets/window_focus.hpp"

namespace quenderlin::security {
class Pairing;
}

namespace quenderlin::ui {

inline constexpr int TAB_H = 46;
inline constexpr int WINDOW_MARGIN_RIGHT = 24;
inline constexpr int WINDOW_MARGIN_BOTTOM = 72;

// What a window reads and draws with; all of it outlives the window.
struct PairWindowDeps {
  security::Pairing& pairing;
  const app::ProcessInfo& info;
  FontCache& fonts;
  QrCache& qr;
  std::function<void()> on_closed;  // runs once, when the window closes
};

// Who asked for the window: someone at the desktop (the tray, a second start) gets a fresh code
// whatever happened before; a phone's request keeps a live code and does not renew a pairing that
// wrong codes have stopped.
enum class OpenedBy { desktop, phone };

class PairWindow : public QWidget {
 public:
  // A window that the user asked for takes the keyboard focus; a phone's leaves it where it is
  // until the user clicks the window.
  PairWindow(PairWindowDeps deps, const std::string& start_tab, OpenedBy opened_by = OpenedBy::desktop,
             net::PairWindowOrigin origin = net::PairWindowOrigin::user);

  void select(const std::string& tab);
  // Shows the window by the focus rule of who opened it.
  void present();
  // The user asked for the open window again: it takes the focus.
  void take_focus();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void place();
  void set_icon();
  QWidget* make_tab_bar();
  QWidget* make_code_page();
  void render();
  void tick();
  void on_card_motion(QPoint point);
  void on_card_press(QPoint point);
  void set_hover(bool hover);
  void new_code();
  void step_tab(int step, Qt::FocusReason reason);

  PairWindowDeps deps_;
  double scale_ = 1.0;
  bool hover_ = false;
  PixelBox button_;
  std::map<std::string, PageTab*> tabs_;
  std::string selected_;
  std::map<std::string, QWidget*> pages_;
  QStackedWidget* stack_ = nullptr;
  CardLabel* card_ = nullptr;
  std::unique_ptr<CardControls> controls_;
  WindowFocus* focus_ = nullptr;
  QTimer ticker_;
  bool closed_ = false;
};

// The display scale of a window: the Windows DPI factor where there is one, else Qt's device
// pixel ratio of the window's screen.
double display_scale(QWidget& window);

}  // namespace quenderlin::ui
