/*
 * Answers for systems without these window features: no scale, no effect, no tool style.
 */
#include "ui/platform/window_chrome.hpp"

namespace quenderlin::ui {

std::optional<double> win_scale(std::uintptr_t) noexcept { return std::nullopt; }

void dark_titlebar(std::uintptr_t) noexcept {}

bool has_tool_window_style() noexcept { return false; }

}  // namespace quenderlin::ui
