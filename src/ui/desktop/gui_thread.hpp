#pragma once

#include <functional>

namespace quenderlin::ui {

// Runs `work` on the GUI thread and waits until it has run; runs it at once when called there.
// Connection threads reach Qt objects (the clipboard above all) only through this.
void run_on_gui_thread(const std::function<void()>& work);

// Runs `work` on the GUI thread later, without waiting.
void post_to_gui_thread(std::function<void()> work);

}  // namespace quenderlin::ui
