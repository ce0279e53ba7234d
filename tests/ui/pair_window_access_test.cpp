// The pairing window for screen readers and the keyboard: what the card says, the page tabs'
// interfaces, the keys, the focus ring that leaves the card as drawn, and the focus rule.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include "security/pairing.hpp"
#include "ui/widgets/card_speech.hpp"
#include "ui/widgets/pair_window.hpp"

namespace quenderlin::ui {
namespace {

TEST(CardSpeech, SpellsTheCodeAndSaysTheTimeInTenSecondSteps) {
  // The time is rounded up to the next ten seconds: 119.2 is read as 2 minutes, 60.5 as 70 seconds
  // and 0.4 as 10 seconds. Exact multiples stay as they are, and 0 has a text of its own. Without
  // a code there is no time to read, so that text is empty.
  const struct {
    std::optional<std::string> code;
    double remaining;
    bool stopped;
    const char* code_text;
    const char* time_text;
  } cases[] = {
      {"520654", 120.0, false, "Pairing code 5 2 0 6 5 4", "Time left: 2 minutes"},
      {"000000", 119.2, false, "Pairing code 0 0 0 0 0 0", "Time left: 2 minutes"},
      {"123456", 110.0, false, "Pairing code 1 2 3 4 5 6", "Time left: 1 minute 50 seconds"},
      {"123456", 60.5, false, "Pairing code 1 2 3 4 5 6", "Time left: 1 minute 10 seconds"},
      {"123456", 60.0, false, "Pairing code 1 2 3 4 5 6", "Time left: 1 minute"},
      {"123456", 0.4, false, "Pairing code 1 2 3 4 5 6", "Time left: 10 seconds"},
      {"123456", 0.0, false, "Pairing code 1 2 3 4 5 6", "Time left: none, a new code follows"},
      {std::nullopt, 0.0, false, "No pairing code yet", ""},
      {std::nullopt, 0.0, true, "Pairing stopped. Press New code to pair", ""},
  };
  for (const auto& c : cases) {
    const CardSpeech speech = card_speech(c.code, c.remaining, c.stopped);
    EXPECT_EQ(speech.code, QString::fromUtf8(c.code_text)) << c.remaining;
    EXPECT_EQ(speech.time_left, QString::fromUtf8(c.time_text)) << c.remaining;
    EXPECT_TRUE(speech.heading.startsWith("Pair a device. "));
  }
  EXPECT_TRUE(card_speech(std::nullopt, 0.0, true).heading.endsWith("Too many wrong codes were tried"));
  // Five addresses: three are named and the rest are counted, as in the card's drawn subtitle.
  EXPECT_EQ(card_speech(std::nullopt, 0.0, true, {0x0A000002, 0x0A000003, 0x0A000009, 0x0A00000A, 0x0A00000B}).heading,
            "Pair a device. Wrong codes from 10.0.0.2, 10.0.0.3, 10.0.0.9 and 2 more");
}

// Runs the event loop until done() holds or 20 seconds pass. Asking done() once more at the end
// makes the result right even if the last round of events fulfilled it; false means the time ran
// out.
bool process_until(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

// Each test gets its own pairing, caches and window. The window works on the fixture's pairing_,
// so a test can prepare that state before open() and watch it change afterwards.
class PairWindowAccessTest : public testing::Test {
 protected:
  // Opens the window as the desktop user or as a phone's request would. A desktop window must
  // become active before keys and focus can be tested, so that case waits for it; a phone's window
  // declines the focus, and waiting would run into the time limit.
  PairWindow& open(OpenedBy opened_by = OpenedBy::desktop) {
    window_ =
        new PairWindow(PairWindowDeps{pairing_, info_, fonts_, qr_, [] {}}, "code", opened_by,
                       opened_by == OpenedBy::desktop ? net::PairWindowOrigin::user : net::PairWindowOrigin::phone);
    window_->present();
    if (opened_by == OpenedBy::desktop) {
      EXPECT_TRUE(process_until([&] { return window_->isActiveWindow(); }));
    }
    return *window_;
  }
  // Closes the window and lets its pending events run while the members it was given still exist.
  // A test may have closed it already, in which case window_ can be null.
  void TearDown() override {
    if (window_) window_->close();
    QApplication::processEvents();
  }
  // Finds the first child of type T by its accessible name or its visible text, whichever matches,
  // and returns null if there is none. Needs an open window. The tests also use the null result to
  // show that a text is gone.
  template <typename T>
  T* named(const QString& name) {
    for (auto* w : window_->findChildren<T*>())
      if (w->accessibleName() == name || w->property("text").toString() == name) return w;
    return nullptr;
  }
  // Sends both halves of a key stroke, because a QPushButton reacts to Space on the release, not
  // on the press. sendEvent delivers directly, without waiting for the event loop.
  static void key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
  }
  // Asks the interface anew on each call, so the result reflects the tab or focus change made just
  // before.
  static QAccessible::State state(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state(); }
  // Empty when no code is open.
  std::string code() { return pairing_.snapshot().code.value_or(""); }

  security::Pairing pairing_;
  app::ProcessInfo info_{"test-host", 40123, {}};
  FontCache fonts_;
  QrCache qr_;
  // Becomes null by itself when the window is destroyed, which TearDown and the closing test rely
  // on.
  QPointer<PairWindow> window_;
};

TEST_F(PairWindowAccessTest, TheCardIsReadAndNewCodeIsAButton) {
  open();
  const std::string first = code();
  // Builds the expected text from the live code, digit by digit, so that a reader says "5 2 0" and
  // not one large number.
  QString spelled = "Pairing code";
  for (const char ch : first) spelled += QString(" ") + ch;
  ASSERT_TRUE(named<QWidget>(spelled));
  auto* button = named<QPushButton>("New code");
  ASSERT_TRUE(button);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  EXPECT_EQ(iface->text(QAccessible::Description), spelled);
  button->click();  // what a reader's press action does
  EXPECT_NE(code(), first);
  // The old spelling must be gone from the labels too, not just from the pairing.
  EXPECT_FALSE(named<QWidget>(spelled));
}

TEST_F(PairWindowAccessTest, AStoppedPairingIsWhatIsRead) {
  pairing_.open(security::PAIR_TTL_TRAY);
  // Guessers on many addresses: 10.0.0.2, 10.0.0.3 and on.
  for (std::uint32_t source = 0x0A000002; !pairing_.snapshot().stopped; ++source) {
    // Uses up one address's attempts, then moves on to the next address until the pairing stops.
    // The guess is 000000 unless that is the code, so it is wrong in either case.
    for (int i = 0; i < security::PAIR_MAX_ATTEMPTS; ++i) {
      pairing_.try_code(pairing_.snapshot().code == "000000" ? "000001" : "000000", source);
    }
  }
  // Opened for a phone, the window leaves the stopped state in place, so there is something to
  // read.
  open(OpenedBy::phone);
  EXPECT_TRUE(named<QWidget>("Pairing stopped. Press New code to pair"));
  // Three names and 17 more: the pairing stopped after 20 addresses had used up their attempts.
  EXPECT_TRUE(named<QWidget>("Pair a device. Wrong codes from 10.0.0.2, 10.0.0.3, 10.0.0.4 and 17 more"));
  EXPECT_FALSE(named<QWidget>("Time left: 2 minutes"));
  named<QPushButton>("New code")->click();
  EXPECT_TRUE(named<QWidget>("Time left: 2 minutes"));
}

TEST_F(PairWindowAccessTest, TabsArePageTabsThatPressAndStep) {
  open();
  auto* code_tab = named<QLabel>("Device code");
  auto* info_tab = named<QLabel>("System info");
  ASSERT_TRUE(code_tab && info_tab);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window_.data())->role(), QAccessible::Window);
  QAccessibleInterface* info = QAccessible::queryAccessibleInterface(info_tab);
  EXPECT_EQ(info->role(), QAccessible::PageTab);
  EXPECT_EQ(info->parent()->role(), QAccessible::PageTabList);
  EXPECT_TRUE(state(info_tab).selectable && !state(info_tab).selected && state(code_tab).selected);
  // Takes the route of a screen reader, through the action interface, with no mouse or key event
  // involved.
  info->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(state(info_tab).selected && !state(code_tab).selected);
  // An arrow key moves both the selection and the focus, so the next key goes to the newly
  // selected tab.
  key(info_tab, Qt::Key_Left);
  EXPECT_TRUE(state(code_tab).selected);
  EXPECT_TRUE(code_tab->hasFocus());
  // Space on the tab that is already selected must not toggle it off.
  key(code_tab, Qt::Key_Space);
  EXPECT_TRUE(state(code_tab).selected);
}

TEST_F(PairWindowAccessTest, KeysPressSwitchAndClose) {
  PairWindow& w = open();
  auto* button = named<QPushButton>("New code");
  auto* info_tab = named<QLabel>("System info");
  ASSERT_TRUE(button && info_tab);
  ASSERT_TRUE(named<QLabel>("Device code")->hasFocus());  // where the keyboard starts
  for (const int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    button->setFocus(Qt::TabFocusReason);
    const std::string before = code();
    key(button, k);
    // Gives a click that is carried out later by the event loop time to happen. The result is not
    // used, as the next line reports which key failed.
    process_until([&] { return code() != before; });
    EXPECT_NE(code(), before) << k;
  }
  // The rows build on each other: the window starts on the device code, and with two tabs a step
  // in either direction lands on the other one. Reordering the rows would break the expected
  // values.
  const struct {
    int key;
    Qt::KeyboardModifiers mods;
    bool info_selected;
  } switches[] = {{Qt::Key_Tab, Qt::ControlModifier, true},
                  {Qt::Key_PageDown, Qt::ControlModifier, false},
                  {Qt::Key_PageUp, Qt::ControlModifier, true},
                  {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false}};
  for (const auto& s : switches) {
    // The focus widget is looked up on each round, since a change of tab can move the focus.
    key(QApplication::focusWidget(), s.key, s.mods);
    EXPECT_EQ(state(info_tab).selected, s.info_selected) << s.key;
  }
  key(QApplication::focusWidget(), Qt::Key_Escape);
  // The order matters: closing may destroy the window, and w must not be touched once window_ is
  // null.
  EXPECT_TRUE(process_until([&] { return window_.isNull() || !w.isVisible(); }));
}

// With nothing focused by the keyboard, the card label shows exactly the drawn card.
TEST_F(PairWindowAccessTest, TheFocusRingShowsOnlyForTheKeyboard) {
  open();
  auto* button = named<QPushButton>("New code");
  auto* card = dynamic_cast<QLabel*>(button->parentWidget());
  ASSERT_TRUE(card);
  // Both images are brought to the same format first, because QImage's comparison also looks at
  // the format.
  const auto shown = [card] { return card->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage drawn = card->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown(), drawn);
  button->setFocus(Qt::TabFocusReason);
  EXPECT_NE(shown(), drawn);
  // Focus that comes from the mouse draws no ring, and moving it off the button removes the
  // button's ring as well.
  named<QLabel>("Device code")->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(shown(), drawn);
  auto* tab = named<QLabel>("System info");
  const QImage plain_tab = tab->grab().toImage();
  tab->setFocus(Qt::TabFocusReason);
  EXPECT_NE(tab->grab().toImage(), plain_tab);
}

TEST_F(PairWindowAccessTest, APhonesWindowRefusesTheFocusUntilClicked) {
  PairWindow& w = open(OpenedBy::phone);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(w.testAttribute(Qt::WA_ShowWithoutActivating));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // Goes to the native window rather than the widget, the way a press from the platform arrives.
  QApplication::sendEvent(w.windowHandle(), &press);
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  // The widget and its native window keep separate flags, and the platform goes by the native one,
  // so both must have changed.
  EXPECT_FALSE(w.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(process_until([&] { return w.isActiveWindow(); }));
}

}  // namespace
}  // namespace quenderlin::ui
