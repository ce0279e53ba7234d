/*
 * Drives the real pairing window against a real Pairing and checks both sides: what the labels
 * show and what the pairing's snapshot says. Opening from the desktop or pressing "New code" puts
 * a fresh code in place, while a phone's request leaves a stopped pairing stopped. Mouse presses
 * are sent straight to the widgets. Effects that come from the window's timer need the event loop,
 * so those tests wait through process_until.
 */
#include <gtest/gtest.h>

#include "net/discovery.hpp"

#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>

#include "net/discovery.hpp"
#include "security/pairing.hpp"
#include "ui/widgets/info_page.hpp"
#include "ui/widgets/pair_window.hpp"
#include "ui/widgets/style.hpp"

namespace quenderlin::ui {
namespace {

// Runs the event loop until done() holds or a generous limit passes.
bool process_until(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  // Asks once more, so a condition met in the last round still counts; false means the limit
  // passed.
  return done();
}

// Prepare pairing_ or qr_ before calling open(), since the window takes its first code and builds
// its pages from them.
class PairWindowTest : public testing::Test {
 protected:
  // The window is held through a QPointer, not owned by the fixture: it may destroy itself, as it
  // does after a pairing. The callback counts how often it reports being closed.
  PairWindow* open(const std::string& tab, OpenedBy opened_by = OpenedBy::desktop) {
    auto* w = new PairWindow(PairWindowDeps{pairing_, info_, fonts_, qr_, [this] { ++closed_; }}, tab, opened_by);
    w->show();
    window_ = w;
    return w;
  }
  // Runs while the members are still alive, so the closing window can use them. A window that has
  // already gone is skipped.
  void TearDown() override {
    if (window_) window_->close();
    QApplication::processEvents();
  }
  // Finds a label anywhere in the window by its exact text, so it serves for the tabs as well as
  // for lines on the pages. Null means the text is not there.
  QLabel* tab(const QString& text) {
    for (auto* label : window_->findChildren<QLabel*>())
      if (label->text() == text) return label;
    return nullptr;
  }
  QWidget* current_page() { return window_->findChild<QStackedWidget*>()->currentWidget(); }

  security::Pairing pairing_;
  app::ProcessInfo info_{"test-host", 40123, {}};
  FontCache fonts_;
  QrCache qr_;
  QPointer<PairWindow> window_;
  int closed_ = 0;
};

TEST_F(PairWindowTest, OpensAFreshCodeAtTheBottomRight) {
  const std::string before = pairing_.open(security::PAIR_TTL_CONSOLE);
  PairWindow* w = open("code");
  const auto snap = pairing_.snapshot();
  ASSERT_TRUE(snap.code);
  EXPECT_NE(*snap.code, before);  // almost surely: a fresh code replaces the console's
  EXPECT_EQ(w->size(), QSize(340, 380));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The margins are 24 at the right and 72 at the bottom: a 1920 by 1080 screen gives (1556, 628).
  // On a screen too small for the window the position stops at 0 instead of going negative.
  EXPECT_EQ(w->geometry().topLeft(),
            QPoint(std::max(0, screen.width() - 340 - 24), std::max(0, screen.height() - 380 - 72)));
  EXPECT_EQ(w->windowTitle(), "Quenderlin");
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(PairWindowTest, TabsSelectTheirPages) {
  open("info");
  QLabel* code_tab = tab("Device code");
  QLabel* info_tab = tab("System info");
  ASSERT_TRUE(code_tab && info_tab);
  EXPECT_EQ(info_tab->palette().color(QPalette::WindowText), token_colour(BRAND.INK));
  EXPECT_EQ(code_tab->palette().color(QPalette::WindowText), token_colour(BRAND.MUTED));
  // The address line depends on the machine running the test, so the expected text is computed
  // from its own addresses.
  EXPECT_TRUE(tab("Computer") && tab("test-host") &&
              tab(QString::fromStdString(address_lines(net::lan_addresses(), 40123))) && tab("Off"));
  EXPECT_TRUE(tab("Scan to install the phone app"));
  QWidget* info_page = current_page();

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // sendEvent delivers at once, so the page and colours can be checked without running the event
  // loop.
  QApplication::sendEvent(code_tab, &press);
  EXPECT_NE(current_page(), info_page);
  EXPECT_EQ(code_tab->palette().color(QPalette::WindowText), token_colour(BRAND.INK));
  EXPECT_EQ(info_tab->palette().color(QPalette::WindowText), token_colour(BRAND.MUTED));
}

TEST(InfoRows, AddressLinesOneALineAsManyAsThePageHolds) {
  EXPECT_EQ(address_lines({"10.8.0.2", "192.168.77.1"}, 8765), "10.8.0.2:8765\n192.168.77.1:8765");
  EXPECT_EQ(address_lines({"127.0.0.1"}, 40123), "127.0.0.1:40123");
  // Three lines are the limit: the fourth address is left out without a hint.
  EXPECT_EQ(address_lines({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}, 1), "10.0.0.1:1\n10.0.0.2:1\n10.0.0.3:1");
}

TEST_F(PairWindowTest, InfoPageWithoutQrEncoderShowsTheAddressText) {
  // An encoder that yields nothing; it must be in place before open() hands the cache to the
  // window.
  qr_ = QrCache([](const std::string&) -> std::optional<QrModules> { return std::nullopt; });
  open("info");
  EXPECT_TRUE(tab("Get the app at quenderlin.app"));
  EXPECT_FALSE(tab("Scan to install the phone app"));
}

TEST_F(PairWindowTest, NewCodeButtonOpensAFreshCode) {
  open("code");
  CardLabel* card = nullptr;
  // Keeps the first CardLabel found; the cast gives null for the plain labels.
  for (auto* label : window_->findChildren<QLabel*>()) card = card ? card : dynamic_cast<CardLabel*>(label);
  ASSERT_TRUE(card);
  const auto press_at = [card](QPointF p) {
    QMouseEvent e(QEvent::MouseButtonPress, p, card->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &e);
  };
  const double before_expiry = pairing_.snapshot().expiry;
  // The button spans x 30..310 and y 262..314 on the unscaled card, so x 20 just misses it at the
  // right height, while (170, 288) below is its centre.
  press_at(QPointF(20, 290));  // beside the button: nothing
  EXPECT_EQ(pairing_.snapshot().expiry, before_expiry);
  const std::string old_code = *pairing_.snapshot().code;
  // A random new code can equal the old one, so up to five presses are allowed before the test
  // fails.
  for (int i = 0; i < 5 && *pairing_.snapshot().code == old_code; ++i) press_at(QPointF(170, 288));
  EXPECT_NE(*pairing_.snapshot().code, old_code);
  // The replaced code must be refused, not merely hidden from the card.
  EXPECT_EQ(pairing_.try_code(old_code), security::CodeResult::wrong);
}

TEST_F(PairWindowTest, AStoppedPairingWaitsForNewCode) {
  pairing_.open(security::PAIR_TTL_TRAY);
  // Guessers on many addresses: 10.0.0.2, 10.0.0.3 and on.
  for (std::uint32_t source = 0x0A000002; !pairing_.snapshot().stopped; ++source) {
    // One address's full share of wrong guesses; the outer loop then goes on with the next address
    // until the pairing stops. The guess switches to 000001 should the code be 000000.
    for (int i = 0; i < security::PAIR_MAX_ATTEMPTS; ++i) {
      pairing_.try_code(pairing_.snapshot().code == "000000" ? "000001" : "000000", source);
    }
  }
  // A phone's request opens the window without a code; its first tick renews nothing.
  open("code", OpenedBy::phone);
  EXPECT_FALSE(pairing_.snapshot().code);
  EXPECT_TRUE(pairing_.snapshot().stopped);
  // Writes the picture when the variable is set; the checks do not depend on it.
  if (const char* dir = std::getenv("QUENDERLIN_SCREENSHOT_DIR")) {  // the picture in the desktop guide
    process_until([this] { return window_->isVisible(); });
    window_->grab().save(QString::fromLocal8Bit(dir) + "/pair-window-stopped.png");
  }
  CardLabel* card = nullptr;
  for (auto* label : window_->findChildren<QLabel*>()) card = card ? card : dynamic_cast<CardLabel*>(label);
  ASSERT_TRUE(card);
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(170, 288), card->mapToGlobal(QPointF(170, 288)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(card, &e);  // "New code"
  ASSERT_TRUE(pairing_.snapshot().code);
  EXPECT_FALSE(pairing_.snapshot().stopped);
  EXPECT_EQ(pairing_.try_code(*pairing_.snapshot().code), security::CodeResult::right);
}

TEST_F(PairWindowTest, ClosesAfterAPairingAndAGuesserLeavesTheCodeAlone) {
  open("code");
  const std::string code = *pairing_.snapshot().code;
  const std::string wrong = code == "000000" ? "000001" : "000000";
  constexpr std::uint32_t GUESSER = 0x0A000002;
  // One guess more than an address is allowed, all from the same address.
  for (int i = 0; i <= security::PAIR_MAX_ATTEMPTS; ++i) pairing_.try_code(wrong, GUESSER);
  QElapsedTimer tick;
  tick.start();
  // Waits a little over a second so that the window's timer runs at least once and could renew the
  // code if it were going to.
  process_until([&] { return tick.elapsed() > 1100; });  // a tick
  ASSERT_EQ(pairing_.snapshot().code, code) << "one address's wrong codes neither burn nor renew the code";

  ASSERT_EQ(pairing_.try_code(code), security::CodeResult::right);
  // After the right code the window closes and destroys itself, which shows as a null pointer;
  // TearDown then has nothing to close.
  EXPECT_TRUE(process_until([&] { return window_.isNull(); }));
  EXPECT_EQ(closed_, 1);
}

}  // namespace
}  // namespace quenderlin::ui
