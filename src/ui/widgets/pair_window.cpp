/*
 * Shows the pairing state as a live card and keeps a code running while the window is open. A
 * one-second timer drives tick(), which closes the window once the code is used, asks for a new
 * one when it has lapsed, and calls render(); hovering over and pressing the drawn button end in
 * render() too. render() takes one snapshot of the pairing for the image, the clickable box and
 * the screen reader's texts, so the three agree. Tab changes go through select().
 */
#include "ui/widgets/pair_window.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <array>

#include "base/product.hpp"
#include "security/pairing.hpp"
#include "ui/widgets/accessibility.hpp"
#include "ui/widgets/card_speech.hpp"
#include "ui/drawing/glyph.hpp"
#include "ui/drawing/rounding.hpp"
#include "ui/platform/window_chrome.hpp"
#include "ui/widgets/info_page.hpp"
#include "ui/widgets/style.hpp"

namespace quenderlin::ui {

// winId() creates the native window if there is none yet, so the handle is normally set by the
// time it is asked for. A missing handle or a ratio of zero ends as 1.0, which keeps later sizes
// above zero.
double display_scale(QWidget& window) {
  if (const auto native = win_scale(static_cast<std::uintptr_t>(window.winId()))) return *native;
  QWindow* handle = window.windowHandle();
  const double ratio = handle != nullptr ? handle->devicePixelRatio() : 1.0;
  return ratio > 0.0 ? ratio : 1.0;
}

PairWindow::PairWindow(PairWindowDeps deps, const std::string& start_tab, OpenedBy opened_by,
                       net::PairWindowOrigin origin)
    : deps_(std::move(deps)) {
  install_accessible_interfaces();
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(base::PRODUCT_NAME));
  Qt::WindowFlags flags = Qt::Window | Qt::WindowStaysOnTopHint;
  if (has_tool_window_style()) flags |= Qt::Tool;
  // Set before winId() below, so the native window is created with these flags.
  setWindowFlags(flags);
  focus_ = new WindowFocus(*this, origin == net::PairWindowOrigin::user);
  paint_background(*this, BRAND.BG);

  winId();  // the native window exists from here on
  scale_ = display_scale(*this);
  place();
  dark_titlebar(static_cast<std::uintptr_t>(winId()));
  set_icon();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(make_tab_bar());
  stack_ = new QStackedWidget(this);
  // Makes card_ and controls_, which render() uses, and itself needs scale_; so it stands between
  // the two.
  pages_["code"] = make_code_page();
  pages_["info"] = make_info_page(InfoPageInputs{deps_.info, deps_.qr, scale_}, this);
  stack_->addWidget(pages_["code"]);
  stack_->addWidget(pages_["info"]);
  layout->addWidget(stack_);

  if (opened_by == OpenedBy::desktop) {
    deps_.pairing.open(security::PAIR_TTL_TRAY);
  } else {
    deps_.pairing.renew_unless_live(security::PAIR_TTL_TRAY);  // the live code stays, whoever opened it
  }
  render();
  select(start_tab == "info" ? "info" : "code");
  tabs_.at(selected_)->setFocus();  // where the keyboard starts once the window is active
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, [this] { guarded([this] { tick(); }); });
  tick();
  // The first tick() closes the window if the code is already used; the timer must then stay off.
  if (!closed_) ticker_.start();
}

// The tile glyph; when it cannot be made the toolkit's own icon stays.
void PairWindow::set_icon() {
  try {
    const QImage icon = make_mic(round_even(64 * scale_));
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  } catch (...) {
  }
}

// Fixed size, bottom-right of the primary screen, never off its left or top edge. The margins are
// those of the client area: the frame (a title bar on Windows) lies outside it.
void PairWindow::place() {
  setFixedSize(WIN_W, WIN_H + TAB_H);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the area is the window's own size: x comes to -24 and y to -72, and both are
  // raised to 0.
  const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, WIN_W, WIN_H + TAB_H);
  const int x = area.width() - WIN_W - WINDOW_MARGIN_RIGHT;
  const int y = area.height() - (WIN_H + TAB_H) - WINDOW_MARGIN_BOTTOM;
  setGeometry(std::max(0, x), std::max(0, y), WIN_W, WIN_H + TAB_H);
}

QWidget* PairWindow::make_tab_bar() {
  auto* bar = new PageTabBar(this);
  bar->setFixedHeight(TAB_H);
  paint_background(*bar, BRAND.SURFACE);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const auto& [key, text] :
       {std::pair<std::string, const char*>{"code", "Device code"}, {"info", "System info"}}) {
    auto* tab = new PageTab(QString::fromUtf8(text), bar);
    tab->setAlignment(Qt::AlignCenter);
    tab->setFont(body_font());
    tab->setCursor(Qt::PointingHandCursor);
    // The key is copied, since the pair it comes from is gone after the loop.
    tab->on_press = [this, key = key] { select(key); };
    tab->on_step = [this](int step) { step_tab(step, Qt::TabFocusReason); };
    // Both tabs expand alike: each gets its text's width plus an equal share of what is left.
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(tab);
    tabs_[key] = tab;
  }
  return bar;
}

QWidget* PairWindow::make_code_page() {
  auto* page = new QWidget(this);
  paint_background(*page, BRAND.BG);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  card_ = new CardLabel(page);
  card_->image_scale = scale_;
  card_->setFixedSize(WIN_W, WIN_H);
  paint_background(*card_, BRAND.BG);
  card_->on_motion = [this](QPoint p) { on_card_motion(p); };
  card_->on_press = [this](QPoint p) { on_card_press(p); };
  card_->on_leave = [this] { set_hover(false); };
  controls_ = std::make_unique<CardControls>(*card_, [this] { new_code(); });
  column->addWidget(card_, 0, Qt::AlignTop | Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

// The tab must be "code" or "info", as at() throws for another name. The tab bar and the stack
// must already be built.
void PairWindow::select(const std::string& tab) {
  selected_ = tab;
  for (auto& [key, label] : tabs_) label->set_selected(key == tab);
  stack_->setCurrentWidget(pages_.at(tab));
}

// The next or the previous tab (Ctrl+Tab, Ctrl+Page Down; arrows on a tab), focused.
void PairWindow::step_tab(int step, Qt::FocusReason reason) {
  static constexpr std::array<const char*, 2> ORDER{"code", "info"};
  const auto at = static_cast<std::size_t>(std::find(ORDER.begin(), ORDER.end(), selected_) - ORDER.begin());
  // Going back adds size - 1 instead of subtracting 1, which would wrap below zero on an unsigned
  // index: from "code" (0) it gives (0 + 1) % 2 = 1, "info".
  const std::size_t next = (at + (step > 0 ? 1 : ORDER.size() - 1)) % ORDER.size();
  select(ORDER[next]);
  // Both reasons passed in, Tab and shortcut, are ones that turn on the tab's focus ring.
  tabs_.at(selected_)->setFocus(reason);
}

void PairWindow::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  const int key = event->key();
  if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
  } else if (ctrl && (key == Qt::Key_Tab || key == Qt::Key_PageDown)) {
    step_tab(1, Qt::ShortcutFocusReason);
  } else if (ctrl && (key == Qt::Key_Backtab || key == Qt::Key_PageUp)) {
    // Qt reports Shift+Tab as Backtab, so this branch also serves Ctrl+Shift+Tab.
    step_tab(-1, Qt::ShortcutFocusReason);
  } else {
    QWidget::keyPressEvent(event);
  }
}

void PairWindow::present() { focus_->show(); }

void PairWindow::take_focus() { focus_->take(); }

void PairWindow::render() {
  const security::Pairing::Snapshot snap = deps_.pairing.snapshot();
  const double remaining = std::max(0.0, snap.expiry - snap.now);
  // The share of PAIR_TTL_TRAY still left: half of it gives 0.5, and a code with more time than
  // that is held at 1.
  const double frac = snap.code ? std::clamp(remaining / security::PAIR_TTL_TRAY, 0.0, 1.0) : 0.0;
  const QString code = snap.code ? QString::fromStdString(*snap.code) : QStringLiteral("------");
  PairCard card = build_pair_image(code, hover_, scale_, frac, deps_.fonts, snap.stopped, snap.guessers);
  QPixmap pixmap = QPixmap::fromImage(card.image);
  pixmap.setDevicePixelRatio(scale_);
  card_->setPixmap(pixmap);
  button_ = card.button;
  controls_->say(card_speech(snap.code, remaining, snap.stopped, snap.guessers));
}

void PairWindow::tick() {
  const security::Pairing::Snapshot snap = deps_.pairing.snapshot();
  // Checked before the renewal, or a used code could be replaced by a new one and the window would
  // stay open.
  if (snap.consumed) {
    close();
    return;
  }
  // A lapsed or burned code is renewed; a stopped pairing waits for "New code".
  if (!snap.code || snap.now >= snap.expiry) deps_.pairing.renew(security::PAIR_TTL_TRAY);
  render();
}

void PairWindow::on_card_motion(QPoint point) { set_hover(button_.contains(point.x(), point.y())); }

void PairWindow::set_hover(bool hover) {
  // Motion events come in streams; only a change of state is worth drawing the card again.
  if (hover == hover_) return;
  hover_ = hover;
  card_->setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
  render();
}

void PairWindow::on_card_press(QPoint point) {
  if (button_.contains(point.x(), point.y())) new_code();
}

// Runs for a press on the drawn pill and for the accessible button. The card is drawn at once, not
// at the next tick up to a second later.
void PairWindow::new_code() {
  deps_.pairing.open(security::PAIR_TTL_TRAY);
  render();
}

void PairWindow::closeEvent(QCloseEvent* event) {
  // Stopped first, so no later tick renews a code for a window that is going away. The flag below
  // keeps on_closed to one run if a second close event comes.
  ticker_.stop();
  if (!closed_) {
    closed_ = true;
    if (deps_.on_closed) deps_.on_closed();
  }
  QWidget::closeEvent(event);
}

}  // namespace quenderlin::ui
