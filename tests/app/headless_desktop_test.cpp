/*
 * Checks how a pairing code reaches the user without a GUI: it is written to a text file that an
 * opener shows, and printed if either step fails. The HeadlessDesktop tests pass their own opener,
 * which runs on a worker thread, and wait until pair_window_open turns false before they read what
 * it left behind. They share one Pairing with the desktop, so its snapshot tells whether a request
 * opened a new code.
 */
#include "app/headless_desktop.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "base/paths.hpp"
#include "security/pairing.hpp"

namespace quenderlin::app {
namespace {

// A directory named after the running test and removed with the object. Create it inside a test
// body only: elsewhere there is no current test to ask for a name.
struct TempDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("quenderlin-headless-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
};

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// 179 s gives 2 min, not 3, so the text never promises more time than is left; 30 s would round
// down to 0 and is raised to 1.
TEST(PairCodeFile, MessageMinutesAreRoundedDownAndAtLeastOne) {
  EXPECT_EQ(pair_code_message("012345", 120, "\r\n"), "Pairing code: 012345\r\nEnter it in the app within 2 min.");
  EXPECT_EQ(pair_code_message("1", 30, "\n"), "Pairing code: 1\nEnter it in the app within 1 min.");
  EXPECT_EQ(pair_code_message("1", 179, "\n"), "Pairing code: 1\nEnter it in the app within 2 min.");
}

TEST(PairCodeFile, WrittenWithoutTrailingLineBreakAndOpened) {
  TempDir dir;
  std::string printed;
  std::filesystem::path opened;
  // The opener reports success by returning true, so nothing may be printed.
  show_pair_code(
      "654321", 120, dir.path, [&](const auto& p) { return opened = p, true; },
      [&](const std::string& t) { printed += t; });
  EXPECT_EQ(opened, dir.path / "pairing_code.txt");
  EXPECT_EQ(read_file(opened),
            std::string("Pairing code: 654321") + base::line_ending() + "Enter it in the app within 2 min.");
  EXPECT_EQ(printed, "");
}

TEST(PairCodeFile, PrintedWhenWritingOrOpeningFails) {
  TempDir dir;
  // The printed form uses plain line feeds and ends with one, unlike the file.
  const std::string want = "Pairing code: 654321\nEnter it in the app within 2 min.\n";
  std::string printed;
  auto print = [&](const std::string& t) { printed += t; };
  // This opener would succeed, so the printed text can only come from the failed write.
  show_pair_code(
      "654321", 120, dir.path / "missing", [](const auto&) { return true; }, print);
  EXPECT_EQ(printed, want);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "missing"));  // the directory is not created
  printed.clear();
  show_pair_code(
      "654321", 120, dir.path, [](const auto&) { return false; }, print);
  EXPECT_EQ(printed, want);
}

TEST(HeadlessDesktop, TheUserGetsAFreshCodeEachTimeAndAPhoneKeepsALiveOne) {
  TempDir dir;
  security::Pairing pairing;
  // A code that is already live, so the test can tell a user's request, which replaces it, from a
  // phone's, which would keep it.
  const std::string console_code = pairing.open(security::PAIR_TTL_CONSOLE);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::string> first_shown;
  int opens = 0;
  // The callbacks refer to the locals above, which are declared first and so outlive the desktop.
  // The opener counts on the worker thread; the test reads the count only after the flag has
  // cleared.
  HeadlessDesktop desktop(
      pairing, dir.path,
      [&](const std::filesystem::path& p) {
        // Only the first call reports and blocks: setting the promise a second time would throw,
        // and later requests should run through.
        if (++opens == 1) {
          first_shown.set_value(read_file(p));
          released.wait();
        }
        return true;
      },
      [](const std::string&) {});

  desktop.open_pair_window("code", net::PairWindowOrigin::user);
  // Waits until the opener has read the file. From here until release is set, the first request is
  // surely still under way, so the checks in between do not depend on timing.
  const std::string shown = first_shown.get_future().get();
  const auto snap = pairing.snapshot();
  ASSERT_TRUE(snap.code);
  EXPECT_NE(shown.find("Pairing code: " + *snap.code), std::string::npos);
  EXPECT_TRUE(desktop.pair_window_open());
  desktop.open_pair_window("info", net::PairWindowOrigin::user);  // while the first is under way: nothing happens
  EXPECT_EQ(pairing.snapshot().code, snap.code);

  release.set_value();
  while (desktop.pair_window_open()) std::this_thread::yield();
  // The request made during the first one was dropped, not queued.
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(pairing.try_code(console_code), security::CodeResult::wrong);  // the console code was replaced

  desktop.open_pair_window("code", net::PairWindowOrigin::user);  // the flag is clear again: a new code, a new file
  while (desktop.pair_window_open()) std::this_thread::yield();
  EXPECT_EQ(opens, 2);

  // A phone's request while that code is live: the code stays, and nothing is shown again.
  const auto live = pairing.snapshot().code;
  desktop.open_pair_window("code", net::PairWindowOrigin::phone);
  while (desktop.pair_window_open()) std::this_thread::yield();
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(pairing.snapshot().code, live);
  // Once it is used up, a phone's request shows a new one.
  EXPECT_EQ(pairing.try_code(*live), security::CodeResult::right);
  desktop.open_pair_window("code", net::PairWindowOrigin::phone);
  while (desktop.pair_window_open()) std::this_thread::yield();
  EXPECT_EQ(opens, 3);
  EXPECT_TRUE(pairing.snapshot().code);
}

TEST(HeadlessDesktop, AStoppedPairingShowsTheNoteAndOpensNoCode) {
  TempDir dir;
  security::Pairing pairing;
  pairing.open(security::PAIR_TTL_CONSOLE);
  // Goes on with new source numbers until the pairing stops itself. The message below names three
  // of them and counts 17 more, so it takes 20 sources; source 1 is printed as 0.0.0.1.
  for (std::uint32_t source = 1; !pairing.snapshot().stopped; ++source) {  // guessers on many addresses
    for (int i = 0; i < security::PAIR_MAX_ATTEMPTS; ++i) {
      // Picks a guess that cannot be right: 000000, or 000001 if the live code happens to be
      // 000000.
      pairing.try_code(pairing.snapshot().code == "000000" ? "000001" : "000000", source);
    }
  }
  std::string shown;
  HeadlessDesktop desktop(
      pairing, dir.path, [&](const std::filesystem::path& p) { return shown = read_file(p), true; },
      [](const std::string&) {});
  desktop.open_pair_window("code", net::PairWindowOrigin::phone);
  while (desktop.pair_window_open()) std::this_thread::yield();  // set before the thread starts
  // The snapshot still holds the guessers after the stop, so the expected text can be built from
  // it.
  EXPECT_EQ(shown, pair_stopped_message(base::line_ending(), pairing.snapshot().guessers));
  EXPECT_EQ(pair_stopped_message("\n", pairing.snapshot().guessers),
            "Pairing is stopped: too many wrong codes were tried from 0.0.0.1, 0.0.0.2, 0.0.0.3 and 17 more.\n"
            "Restart Quenderlin to pair a phone.");
  // Without a list of guessers the sentence leaves out its "from" part.
  EXPECT_EQ(pair_stopped_message("\n"),
            "Pairing is stopped: too many wrong codes were tried.\nRestart Quenderlin to pair a phone.");
  EXPECT_FALSE(pairing.snapshot().code);
}

}  // namespace
}  // namespace quenderlin::app
