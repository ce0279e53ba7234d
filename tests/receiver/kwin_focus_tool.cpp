// Asks KWin on the session bus which window is active, as the typing does before a phrase on
// KDE Plasma, and prints the names it gave, one a line, or "unknown" when it gave none in time.
//   kwin_focus_tool [TIMEOUT_MS]
#include <chrono>
#include <cstdio>
#include <string>

#include "input/kwin_focus.hpp"

int main(int argc, char** argv) {
  using namespace quenderlin;
  const std::chrono::milliseconds timeout{argc > 1 ? std::stoi(argv[1]) : input::KWIN_FOCUS_TIMEOUT.count()};
  const auto names = input::kwin_active_window_classes(timeout);
  if (!names) {
    std::puts("unknown");
    return 0;
  }
  for (const std::string& name : *names) std::puts(name.c_str());
  return 0;
}
