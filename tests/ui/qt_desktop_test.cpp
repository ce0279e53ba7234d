/*
 * Checks that the desktop keeps a single pair window however often and from whichever thread it is
 * asked for one. Requests from another thread take effect once the Qt thread runs its events, so
 * settle() comes before each look at the windows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <thread>

#include "security/pairing.hpp"
#include "system/updater.hpp"
#include "ui/widgets/pair_window.hpp"
#include "ui/desktop/qt_desktop_impl.hpp"

namespace quenderlin::ui {
namespace {

std::vector<PairWindow*> open_windows() {
  std::vector<PairWindow*> found;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* pw = dynamic_cast<PairWindow*>(w); pw != nullptr && pw->isVisible()) found.push_back(pw);
  }
  return found;
}

// Several rounds, because handling one event can post further ones, such as a window's deferred
// deletion.
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(QtDesktop, OneWindowAtATimeFromAnyThread) {
  app::ProcessInfo info{"host", 8765, {}};
  security::Pairing pairing;
  system::UpdateSlot updates;
  auto desktop = make_qt_desktop(info, pairing, updates);

  std::thread other([&] {
    for (int i = 0; i < 3; ++i) desktop->open_pair_window("info", net::PairWindowOrigin::phone);
  });
  // The requests must return without the Qt thread's help: it is blocked here and runs no events
  // until settle().
  other.join();
  desktop->open_pair_window("code", net::PairWindowOrigin::phone);
  settle();
  ASSERT_EQ(open_windows().size(), 1u);

  open_windows()[0]->close();  // the close button
  settle();
  EXPECT_TRUE(open_windows().empty());
  desktop->open_pair_window("nonsense", net::PairWindowOrigin::phone);  // counts as "code"
  settle();
  ASSERT_EQ(open_windows().size(), 1u);
  // A set expiry shows that the window opened a code.
  EXPECT_NE(pairing.snapshot().expiry, 0.0);
  open_windows()[0]->close();
  settle();
}

}  // namespace
}  // namespace quenderlin::ui
